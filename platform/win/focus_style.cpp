/*
 * Draws over the platform style so that focus can be told from selection and from the default
 * button. The overrides catch the few elements concerned, either replacing the base drawing or
 * adding a frame on top, and pass the rest to QProxyStyle. Lists also need an event filter, put on
 * in polish and taken off in unpolish, because their frame and selection change look with the
 * focus.
 */
#include "platform/win/focus_style.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>

namespace quarvel::platform::win {

namespace {

// `share` is the part of `a`: with 0.3, blue (0, 0, 1) over white gives (0.7, 0.7, 1).
QColor Mix(const QColor& a, const QColor& b, double share) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * share + b.redF() * (1 - share)),
                          static_cast<float>(a.greenF() * share + b.greenF() * (1 - share)),
                          static_cast<float>(a.blueF() * share + b.blueF() * (1 - share)));
}

void DrawFocusFrame(QPainter* painter, const QRect& rect, const QPalette& palette, int width) {
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  QPen pen(palette.color(QPalette::Highlight), width);
  pen.setJoinStyle(Qt::MiterJoin);
  painter->setPen(pen);
  painter->setBrush(Qt::NoBrush);
  const int inset = width / 2;
  // The pen straddles its line, and drawRect puts the far edges at left + width and top + height.
  // With width 2, a 100 by 20 rectangle at 0,0 becomes 97 by 17 at 1,1, which keeps the stroke
  // inside it.
  painter->drawRect(rect.adjusted(inset, inset, -inset - (width % 2 == 0 ? 1 : 0),
                                  -inset - (width % 2 == 0 ? 1 : 0)));
  painter->restore();
}

bool IsUnfocusedView(const QWidget* widget) {
  // A null widget, or one that is no item view, gives false and so is never muted.
  const auto* view = qobject_cast<const QAbstractItemView*>(widget);
  return view != nullptr && !view->hasFocus();
}

// Repaints a list's frame when it gains or loses the focus: its frame shows which it is.
class RepaintOnFocus final : public QObject {
 public:
  using QObject::QObject;
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
      static_cast<QWidget*>(object)->update();
      // The items are painted on the viewport, a widget of its own, so updating the view alone
      // would leave the selection in its old colours.
      if (auto* view = qobject_cast<QAbstractItemView*>(object)) view->viewport()->update();
    }
    // False lets the view handle the focus change itself; the update calls merely queue a repaint,
    // which comes after it.
    return false;
  }
};

RepaintOnFocus* FocusRepainter() {
  // One filter without a parent serves every view, so unpolish removes the same object polish
  // installed.
  static auto* repainter = new RepaintOnFocus;
  return repainter;
}

}  // namespace

void UseFocusVisibleStyle() {
  if (dynamic_cast<FocusVisibleStyle*>(QApplication::style()) == nullptr) {
    QApplication::setStyle(new FocusVisibleStyle);
  }
}

void FocusVisibleStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                      QPainter* painter, const QWidget* widget) const {
  if (element == PE_FrameFocusRect && qobject_cast<const QAbstractButton*>(widget) != nullptr) {
    DrawFocusFrame(painter, option->rect, option->palette, 2);
    return;
  }
  if (element == PE_FrameFocusRect && qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
    // The current item of the focused list carries the frame; in another list it has none.
    if (!IsUnfocusedView(widget)) QProxyStyle::drawPrimitive(element, option, painter, widget);
    return;
  }
  QProxyStyle::drawPrimitive(element, option, painter, widget);
}

void FocusVisibleStyle::drawControl(ControlElement element, const QStyleOption* option,
                                    QPainter* painter, const QWidget* widget) const {
  if (element == CE_ItemViewItem && (option->state & State_Selected) != 0 &&
      IsUnfocusedView(widget)) {
    // The selection of a list without the focus is shown muted.
    QStyleOptionViewItem muted = *qstyleoption_cast<const QStyleOptionViewItem*>(option);
    const QPalette& palette = option->palette;
    // The style picks the group by whether the window is active, so both are muted; Disabled keeps
    // its colours.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      muted.palette.setColor(group, QPalette::Highlight,
                             Mix(palette.color(group, QPalette::Highlight),
                                 palette.color(group, QPalette::Base), 0.3));
      muted.palette.setColor(group, QPalette::HighlightedText,
                             palette.color(group, QPalette::Text));
    }
    QProxyStyle::drawControl(element, &muted, painter, widget);
    return;
  }
  if (element == CE_ShapedFrame && widget != nullptr && widget->hasFocus() &&
      qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
    // The focused list's frame is drawn in the highlight colour, two pixels wide.
    QProxyStyle::drawControl(element, option, painter, widget);
    DrawFocusFrame(painter, option->rect, option->palette, 2);
    return;
  }
  if (element == CE_PushButton && (option->state & State_HasFocus) != 0) {
    QProxyStyle::drawControl(element, option, painter, widget);
    // Three pixels in from the edge, and drawn after the button so that the bevel does not cover
    // it.
    DrawFocusFrame(painter, option->rect.adjusted(3, 3, -3, -3), option->palette, 2);
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void FocusVisibleStyle::polish(QWidget* widget) {
  QProxyStyle::polish(widget);
  if (qobject_cast<QAbstractItemView*>(widget) != nullptr)
    widget->installEventFilter(FocusRepainter());
}

void FocusVisibleStyle::unpolish(QWidget* widget) {
  if (qobject_cast<QAbstractItemView*>(widget) != nullptr)
    widget->removeEventFilter(FocusRepainter());
  QProxyStyle::unpolish(widget);
}

}  // namespace quarvel::platform::win
