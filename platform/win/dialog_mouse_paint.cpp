/*
 * Reports mouse clicks on a dialog's own surface, and the end of its painting, to the dialog's
 * window procedure. DeliverDialogMouseAndPaint puts an event filter on the dialog's widget, and
 * the filter turns Qt's events into messages. Mouse events still go on to the widget afterwards,
 * while a paint event ends in the filter.
 */
#include "platform/win/dialog_mouse_paint.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

#include "platform/win/messages.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

class MouseAndPaint final : public QObject {
 public:
  MouseAndPaint(pm::HWND dialog, QWidget* widget) : QObject(widget), dialog_(dialog), widget_(widget) {}

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched != widget_) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      pressed_ = static_cast<QMouseEvent*>(event)->button();
      return false;
    }
    if (event->type() == QEvent::MouseButtonRelease) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const Qt::MouseButton button = mouse->button();
      // A click is a press and a release of the same button on the dialog.
      if (button != pressed_ || !widget_->rect().contains(mouse->position().toPoint())) return false;
      pressed_ = Qt::NoButton;
      const pm::ULONG msg = button == Qt::LeftButton    ? pm::WM_BUTTON1CLICK
                            : button == Qt::RightButton ? pm::WM_BUTTON2CLICK
                            : button == Qt::MiddleButton ? pm::WM_BUTTON3CLICK
                                                         : 0;
      if (msg == 0) return false;
      // Qt counts y from the top, the message from the bottom: in a dialog 200 pixels high, a
      // click at y 0 is reported as 199 and one at y 199 as 0.
      const QPoint at = mouse->position().toPoint();
      WinSendMsg(dialog_, msg,
                 pm::MpFrom2Short(static_cast<pm::USHORT>(at.x()),
                                  static_cast<pm::USHORT>(widget_->height() - 1 - at.y())),
                 0);
      return false;
    }
    if (event->type() == QEvent::Paint && !painting_) {
      // The dialog paints its surface first; the procedure hears of it afterwards.
      painting_ = true;
      QCoreApplication::sendEvent(widget_, event);  // this filter lets the nested one pass
      painting_ = false;
      WinSendMsg(dialog_, pm::WM_PAINT, 0, 0);
      // The nested event has already painted the widget; returning false would make it paint
      // again, over what the procedure drew.
      return true;
    }
    return false;
  }

 private:
  pm::HWND dialog_;
  QWidget* widget_;
  Qt::MouseButton pressed_ = Qt::NoButton;
  bool painting_ = false;
};

}  // namespace

pm::BOOL DeliverDialogMouseAndPaint(pm::HWND dialog) {
  Window* window = FindWindow(dialog);
  if (window == nullptr || window->widget == nullptr) return pm::kFalse;
  // The widget is the filter's QObject parent and deletes it. Each call adds another filter, so a
  // second call for the same dialog would report a click twice.
  window->widget->installEventFilter(new MouseAndPaint(dialog, window->widget));
  return pm::kTrue;
}

}  // namespace quarvel::platform::win
