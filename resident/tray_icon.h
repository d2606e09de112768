// A system-tray icon, when the desktop has a tray: activating it shows the main window,
// and its menu offers Show Quarvel, the commands of the main menu, and Quit.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::resident {

// Adds the icon if a tray exists; otherwise nothing changes.
void AddTrayIcon(pm::HMODULE resources, pm::ULONG resourceId, pm::HWND frame, pm::HWND client,
                 const char* caption);
void RemoveTrayIcon();

}  // namespace quarvel::resident
