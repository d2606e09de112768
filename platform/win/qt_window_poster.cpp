/*
 * Forwards each post to WinPostMsg and turns its PM answer into a bool.
 */
#include "platform/win/qt_window_poster.h"

#include "platform/win/messages.h"

namespace quarvel::platform::win {

bool QtWindowPoster::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  return WinPostMsg(hwnd, msg, mp1, mp2) != pm::kFalse;
}

}  // namespace quarvel::platform::win
