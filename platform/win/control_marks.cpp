/*
 * Records whether a button or list item is marked and shows it by bold type, a dot and an
 * accessible description. A button's flag lives in its window's ControlData, an item's in the
 * item's kMarkRole data. The setters change font and description at once, while the dot is drawn
 * at paint time from the stored flag, for items by MarkingItemDelegate.
 */
#include "platform/win/control_marks.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QPainter>

#include "platform/win/dialog_controls.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

Window* Control(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window != nullptr && window->control != nullptr && window->widget != nullptr ? window
                                                                                      : nullptr;
}

QString Description(const char* text) {
  return text == nullptr ? QString() : QString::fromUtf8(text);
}

}  // namespace

pm::BOOL MarkControl(pm::HWND hwnd, pm::BOOL marked, const char* description) {
  Window* window = Control(hwnd);
  auto* button =
      window == nullptr ? nullptr : qobject_cast<QAbstractButton*>(window->widget.data());
  if (button == nullptr) return pm::kFalse;
  const bool on = marked != pm::kFalse;
  const QString said = Description(description);
  // The description is compared too, so a marked button can still be given a new one.
  if (window->control->marked == on && button->accessibleDescription() == said) return pm::kTrue;
  window->control->marked = on;
  QFont font = button->font();
  font.setBold(on);
  button->setFont(font);
  button->setAccessibleDescription(said);
  button->update();
  return pm::kTrue;
}

pm::BOOL MarkListItem(pm::HWND hwnd, pm::USHORT item, pm::BOOL marked, const char* description) {
  Window* window = Control(hwnd);
  auto* list = window == nullptr ? nullptr : qobject_cast<QListWidget*>(window->widget.data());
  if (list == nullptr || item >= list->count()) return pm::kFalse;
  QListWidgetItem* entry = list->item(item);
  const bool on = marked != pm::kFalse;
  const QString said = Description(description);
  if (entry->data(kMarkRole).toBool() == on && entry->data(Qt::AccessibleDescriptionRole).toString() == said) {
    return pm::kTrue;  // as it is: the view has nothing to lay out again
  }
  // Starts from the list's font, so an item differs from its neighbours in weight alone.
  QFont font = list->font();
  font.setBold(on);
  entry->setFont(font);
  entry->setData(kMarkRole, on);
  entry->setData(Qt::AccessibleDescriptionRole, said);
  return pm::kTrue;
}

bool IsMarked(pm::HWND hwnd) {
  const Window* window = Control(hwnd);
  return window != nullptr && window->control->marked;
}

bool IsItemMarked(pm::HWND hwnd, pm::USHORT item) {
  const Window* window = Control(hwnd);
  auto* list = window == nullptr ? nullptr : qobject_cast<QListWidget*>(window->widget.data());
  return list != nullptr && item < list->count() && list->item(item)->data(kMarkRole).toBool();
}

// At the right end the dot grows with the row but is at least 5 pixels. In an area at 0,0 that is
// 100 wide and 24 high, right() is 99 and the diameter 8, so the dot starts at x 87, y 7 and
// leaves 5 pixels free beside it.
void DrawMarkDot(QPainter& painter, const QRect& area, const QColor& colour, MarkPlace place) {
  const int diameter = place == MarkPlace::kRightEnd ? std::max(5, area.height() / 3) : 5;
  const QRect dot =
      place == MarkPlace::kRightEnd
          ? QRect(area.right() - diameter - 4, area.center().y() - diameter / 2, diameter, diameter)
          : QRect(area.right() - diameter - 3, area.top() + 3, diameter, diameter);
  // The painter belongs to the caller, which may go on drawing with it, so its pen, brush and
  // hints are put back.
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(colour);
  painter.drawEllipse(dot);
  painter.restore();
}

void MarkingItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
  QStyledItemDelegate::paint(painter, option, index);
  if (!index.data(kMarkRole).toBool()) return;
  // A selected row is filled with the highlight colour, on which a dot of that colour would
  // vanish.
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  DrawMarkDot(*painter, option.rect,
              option.palette.color(selected ? QPalette::HighlightedText : QPalette::Highlight),
              MarkPlace::kRightEnd);
}

}  // namespace quarvel::platform::win
