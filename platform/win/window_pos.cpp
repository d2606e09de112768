/*
 * Carries out window placement, visibility, focus and stacking queries on the Qt widgets behind
 * the handles. Own handles are looked up in the window table, and one with no record there yields
 * kFalse or 0. Focus and stacking also go through X11, where a handle without the own-window bit
 * is used directly as an X window id.
 */
#include "platform/win/window_pos.h"

#include <unistd.h>

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include "platform/win/frame_window.h"
#include "platform/win/window_table.h"
#include "platform/win/x11_window.h"

namespace quarvel::platform::win {

namespace {

QWidget* WidgetOf(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window == nullptr ? nullptr : window->widget.data();
}

bool Sizable(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window != nullptr && window->frame != nullptr &&
         (window->frame->createFlags & pm::FCF_SIZEBORDER) != 0;
}

// The own window whose top-level X window is `xid`, else `xid` itself (another program's).
pm::HWND HandleOfX11Window(std::uint32_t xid) {
  for (pm::HWND handle : AllWindows()) {
    Window* window = FindWindow(handle);
    if (window->widget != nullptr && window->widget->isWindow() &&
        x11::WindowId(window->widget) == xid) {
      return handle;
    }
  }
  return xid;
}

}  // namespace

pm::BOOL WinSetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG x, pm::LONG y, pm::LONG cx, pm::LONG cy,
                         pm::ULONG fl) {
  QWidget* widget = WidgetOf(hwnd);
  if (widget == nullptr) return pm::kFalse;
  // Size comes before position because the move below subtracts the widget's height, which must
  // already be the new one.
  if ((fl & pm::SWP_SIZE) != 0) {
    if (Sizable(hwnd) || !widget->isWindow()) widget->resize(cx, cy);
    else widget->setFixedSize(cx, cy);
    // A hidden top-level whose native window exists resizes it only when shown, and Qt's
    // X11 back end then resets the window's initial state to normal: a window shown
    // minimized would come up normal. Resizing the native window now keeps that state.
    if (widget->isWindow() && !widget->isVisible() && widget->windowHandle() != nullptr) {
      widget->windowHandle()->resize(widget->size());
    }
  }
  if ((fl & pm::SWP_MOVE) != 0) {
    const QScreen* screen = widget->screen() ? widget->screen() : QGuiApplication::primaryScreen();
    const int height = screen == nullptr ? 0 : screen->geometry().height();
    // `y` counts up from the screen's bottom to the window's lower edge, while Qt counts down to
    // its upper edge. With a screen 1080 high, y = 100 and a widget 300 high, the top goes to 1080
    // - 100 - 300 = 680.
    widget->move(x, height - y - widget->height());
  }
  // Only the first matching flag in this chain acts, so hiding beats the other states, and
  // SWP_MINIMIZE with SWP_SHOW brings the window up minimized.
  if ((fl & pm::SWP_HIDE) != 0) {
    widget->hide();
  } else if ((fl & pm::SWP_MINIMIZE) != 0) {
    widget->showMinimized();
  } else if ((fl & pm::SWP_MAXIMIZE) != 0) {
    widget->showMaximized();
  } else if ((fl & pm::SWP_RESTORE) != 0) {
    widget->showNormal();
  } else if ((fl & pm::SWP_SHOW) != 0) {
    widget->show();
  }
  if ((fl & pm::SWP_ZORDER) != 0 && widget->isVisible()) widget->raise();
  if ((fl & pm::SWP_ACTIVATE) != 0) widget->activateWindow();
  return pm::kTrue;
}

pm::BOOL WinShowWindow(pm::HWND hwnd, pm::BOOL show) {
  QWidget* widget = WidgetOf(hwnd);
  if (widget == nullptr) return pm::kFalse;
  widget->setVisible(show != pm::kFalse);
  return pm::kTrue;
}

pm::BOOL WinQueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  if (swp == nullptr) return pm::kFalse;
  *swp = {};
  QWidget* widget = WidgetOf(hwnd);
  if (widget == nullptr) return pm::kFalse;
  swp->hwnd = hwnd;
  swp->cx = widget->width();
  swp->cy = widget->height();
  swp->x = widget->x();
  swp->y = widget->y();
  if (!widget->isVisible()) swp->fl |= pm::SWP_HIDE;
  if (widget->isMinimized()) swp->fl |= pm::SWP_MINIMIZE;
  else if (widget->isMaximized()) swp->fl |= pm::SWP_MAXIMIZE;
  else swp->fl |= pm::SWP_RESTORE;
  return pm::kTrue;
}

pm::BOOL WinQueryWindowRect(pm::HWND hwnd, pm::RECTL* rect) {
  QWidget* widget = WidgetOf(hwnd);
  if (widget == nullptr || rect == nullptr) return pm::kFalse;
  *rect = {0, 0, widget->width(), widget->height()};
  return pm::kTrue;
}

pm::BOOL WinSetFocus(pm::HWND, pm::HWND hwnd) {
  if (!IsOwnHandle(hwnd)) {
    x11::RequestActivation(hwnd);
    // The request gets no reply, so the result says only whether X11 is in use, not whether the
    // window was activated.
    return x11::Available() ? pm::kTrue : pm::kFalse;
  }
  QWidget* widget = WidgetOf(hwnd);
  if (widget == nullptr) return pm::kFalse;
  QWidget* top = widget->window();
  if (!top->isMinimized() && top->isVisible()) {
    top->activateWindow();
    // Qt asks as the application, which a window manager may refuse after a while
    // without input; ask as a pager would too.
    x11::RequestActivation(x11::WindowId(top));
  }
  // Reached for a hidden or minimized frame too: Qt then remembers the widget and gives it the
  // focus once its frame becomes active.
  widget->setFocus(Qt::OtherFocusReason);
  return pm::kTrue;
}

pm::HWND WinQueryWindow(pm::HWND hwnd, pm::LONG code) {
  if (code != pm::QW_NEXT) return 0;
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return 0;
  const std::uint32_t self = x11::WindowId(window->widget->window());
  std::vector<std::uint32_t> stack = x11::StackingOrder();
  // WindowId answers 0 for a window with no native handle yet, so zeros are dropped to keep such a
  // `self` from matching an entry.
  std::erase(stack, 0u);
  if (stack.empty()) return 0;
  const auto at = std::find(stack.begin(), stack.end(), self);
  if (at == stack.end()) return HandleOfX11Window(stack.back());
  // The list runs from bottom to top, so the window behind is the entry before: in {10, 20, 30},
  // 20 leads to 10, and 10 gives 0.
  return at == stack.begin() ? 0 : HandleOfX11Window(*(at - 1));
}

pm::BOOL WinQueryWindowProcess(pm::HWND hwnd, pm::ULONG* pid, pm::ULONG* tid) {
  if (FindWindow(hwnd) == nullptr) return pm::kFalse;
  if (pid != nullptr) *pid = static_cast<pm::ULONG>(::getpid());
  if (tid != nullptr) *tid = 1;
  return pm::kTrue;
}

}  // namespace quarvel::platform::win
