// GNOME Shell on Wayland, through Quarvel's Shell extension: its window list and commands,
// and binding sync by the extension's accelerator grabs.
#pragma once

#include <memory>
#include <string>

#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

// A GNOME session: $XDG_CURRENT_DESKTOP names GNOME.
bool GnomeSession();

// Asks the Shell whether the extension runs (this needs no Qt application yet). Null when
// it does not, with `error` saying what is wrong and how to enable it; the Shell is
// connected for good once the back end is first used.
std::unique_ptr<DesktopBackend> OpenGnomeBackend(std::string* error);

}  // namespace quarvel::resident
