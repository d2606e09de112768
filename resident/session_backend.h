// The back end for the session the program starts in: the X11 grabs and desktop, or, in a
// Wayland session, the wlroots desktop with sway's binding sync. Says at start-up what
// the desktop lets Quarvel do, and what is missing where no back end fits.
#pragma once

#include <memory>

#include "resident/hook_installer.h"

namespace quarvel::resident {

// Chooses by the session ($WAYLAND_DISPLAY and the compositor's globals; X11 otherwise).
// In a Wayland session it also makes Qt run the main window as a native Wayland client.
// Call before the window system starts.
std::unique_ptr<HookInstaller> MakeSessionHookInstaller();

}  // namespace quarvel::resident
