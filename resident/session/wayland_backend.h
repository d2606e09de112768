// wlroots compositors: the foreign-toplevel window list, with sway's IPC on sway; keys by
// binding sync on sway, none elsewhere yet.
#pragma once

#include <memory>
#include <string>

#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

// Connects to $WAYLAND_DISPLAY (and $SWAYSOCK when it answers). Null, with `error` set,
// when the compositor lacks the wlroots window list.
std::unique_ptr<DesktopBackend> OpenWaylandBackend(std::string* error);

}  // namespace quarvel::resident
