// The main window's switch-list entry, and handing the focus on when it hides.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::resident {

pm::HSWITCH AddMainSwitchEntry(pm::HWND frame, pm::HPOINTER icon, const char* title);
void SetMainSwitchEntry(pm::HWND frame, const char* title, pm::HSWITCH hswitch, pm::ULONG jump,
                        pm::ULONG visibility);
// Gives the focus to the window behind the frame (to its client when it has one).
void FocusNextWindow(pm::HWND frame);

}  // namespace quarvel::resident
