/*
 * Runs window timers as QTimer children of the widget, found again by object name, and sends
 * WM_TIMER on each timeout.
 */
#include "platform/win/timers.h"

#include <QTimer>

#include "platform/win/messages.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

// A window's timers are children of its widget, named after their id, so that they go
// with the window.
QString TimerName(pm::ULONG id) { return QStringLiteral("qv-timer-%1").arg(id); }

QTimer* FindTimer(QWidget* widget, pm::ULONG id) {
  // Direct children only, so a child window's timer with the same id is not mistaken for this one.
  return widget->findChild<QTimer*>(TimerName(id), Qt::FindDirectChildrenOnly);
}

}  // namespace

pm::ULONG WinStartTimer(pm::HAB, pm::HWND hwnd, pm::ULONG id, pm::ULONG periodMs) {
  Window* window = FindWindow(hwnd);
  // Id 0 is refused because 0 is the failure answer.
  if (window == nullptr || window->widget == nullptr || id == 0) return 0;
  QTimer* timer = FindTimer(window->widget, id);
  if (timer == nullptr) {
    timer = new QTimer(window->widget);
    timer->setObjectName(TimerName(id));
    // Captures the handle, not the Window, and looks it up at each timeout.
    QObject::connect(timer, &QTimer::timeout, [hwnd, id] {
      if (FindWindow(hwnd) != nullptr) WinSendMsg(hwnd, pm::WM_TIMER, id, 0);
    });
  }
  // Starting a running timer again restarts it with the new period.
  timer->start(static_cast<int>(periodMs));
  return id;
}

pm::BOOL WinStopTimer(pm::HAB, pm::HWND hwnd, pm::ULONG id) {
  Window* window = FindWindow(hwnd);
  QTimer* timer = window == nullptr || window->widget == nullptr ? nullptr : FindTimer(window->widget, id);
  if (timer == nullptr) return pm::kFalse;
  delete timer;
  return pm::kTrue;
}

}  // namespace quarvel::platform::win
