// KDE Plasma (KWin on Wayland): KWin's windows over KDE's window-management protocol where
// KWin grants it, else over a KWin script; keys by binding sync with KGlobalAccel, which
// KWin provides itself (nothing is started on demand).
#pragma once

#include <memory>
#include <string>

#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

// A Wayland session whose desktop names KDE ($XDG_CURRENT_DESKTOP).
bool KdeSession();

// Connects to KWin at $WAYLAND_DISPLAY. Null, with `error` set, when the compositor is not
// KWin. What needs the session bus (the script, KGlobalAccel) starts at Install, once the
// program's Qt application exists.
std::unique_ptr<DesktopBackend> OpenKdeBackend(std::string* error);

}  // namespace quarvel::resident
