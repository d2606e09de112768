// Window timers: WM_TIMER to a window of this program every period until stopped or until
// the window goes away.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Starts (or restarts with the new period) timer `id` of window `hwnd`: every `periodMs`
// milliseconds the window's procedure receives WM_TIMER with the id in mp1. Returns the id,
// 0 for an unknown window or a timer id of 0.
pm::ULONG WinStartTimer(pm::HAB hab, pm::HWND hwnd, pm::ULONG id, pm::ULONG periodMs);

// Stops the timer. kFalse when there is no such timer.
pm::BOOL WinStopTimer(pm::HAB hab, pm::HWND hwnd, pm::ULONG id);

}  // namespace quarvel::platform::win
