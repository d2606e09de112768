// The hook of the session the program starts in: the session wiring (resident/session/)
// with the main window as the engine's poster, and the notice of a desktop that no back
// end fits shown in the main window's message box.
#pragma once

#include <memory>

#include "resident/hook_installer.h"

namespace quarvel::resident {

// Chooses the back end by the session; in a Wayland session it also makes Qt run the
// main window as a native Wayland client. Call before the window system starts.
std::unique_ptr<HookInstaller> MakeSessionHookInstaller();

}  // namespace quarvel::resident
