// Placing, showing, querying and focusing windows.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// For an own frame: SWP_SIZE sets its size (fixed, as the frame has no sizing border),
// SWP_MOVE its position (from the screen's lower-left corner), SWP_MINIMIZE, SWP_MAXIMIZE
// and SWP_RESTORE its state, SWP_SHOW and SWP_HIDE its visibility, SWP_ZORDER with HWND_TOP
// raises it, SWP_ACTIVATE activates it.
pm::BOOL WinSetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y,
                         pm::LONG cx, pm::LONG cy, pm::ULONG fl);

pm::BOOL WinShowWindow(pm::HWND hwnd, pm::BOOL show);

// Size, position and state (SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE, SWP_HIDE) of an own window.
pm::BOOL WinQueryWindowPos(pm::HWND hwnd, pm::SWP* swp);

// The rectangle of the window's inside, from (0, 0).
pm::BOOL WinQueryWindowRect(pm::HWND hwnd, pm::RECTL* rect);

// Gives the focus to `hwnd` and activates its frame. Another program's window is activated
// through the window manager. A minimized frame of this program keeps its state.
pm::BOOL WinSetFocus(pm::HWND desktop, pm::HWND hwnd);

// With QW_NEXT: the top-level window behind `hwnd` in the desktop's stacking order (the
// topmost one when `hwnd` is not stacked, being hidden), 0 if none. Other codes answer 0.
pm::HWND WinQueryWindow(pm::HWND hwnd, pm::LONG code);

// The process and thread of a window; only own windows are answered.
pm::BOOL WinQueryWindowProcess(pm::HWND hwnd, pm::ULONG* pid, pm::ULONG* tid);

}  // namespace quarvel::platform::win
