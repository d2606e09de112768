// The switch-list entry of an own frame. On X11 the window manager keeps the list: an
// invisible entry is a window with _NET_WM_STATE_SKIP_TASKBAR, one that cannot be jumped
// to a window with _NET_WM_STATE_SKIP_PAGER. The entry's handle is the frame's handle.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Adds the entry of the frame named in `entry->hwnd`; returns its handle, 0 for a window
// that is not an own frame.
pm::HSWITCH WinAddSwitchEntry(const pm::SWCNTRL* entry);

// Changes the entry's title, visibility and jump flag. Returns 0 on success.
pm::ULONG WinChangeSwitchEntry(pm::HSWITCH hswitch, const pm::SWCNTRL* entry);

// Reads the entry back. Returns 0 on success.
pm::ULONG WinQuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry);

}  // namespace quarvel::platform::win
