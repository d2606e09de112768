// Whether Quarvel's GNOME Shell extension runs in this session, and if not, what the user
// can do about it.
#pragma once

#include <string>

namespace quarvel::platform::gnome {

// The extension's UUID: the name of its folder and of `gnome-extensions enable`.
const char* ExtensionUuid();

enum class ExtensionState {
  Enabled,
  Disabled,   // the Shell knows it; it is switched off
  NotLoaded,  // its files are installed, but the running Shell has not read them
  Missing,    // neither the Shell nor the extension folders know it
  Failed,     // the Shell could not start it (`detail` says why)
  NoShell,    // no GNOME Shell answers on the session bus
};

struct ExtensionStatus {
  ExtensionState state = ExtensionState::NoShell;
  std::string detail;
};

// Asks the Shell over the session bus, on a connection of its own (so also before the
// program's Qt application exists), and looks for the extension's folder under
// $XDG_DATA_HOME and $XDG_DATA_DIRS. Enabled only when the extension also answers.
ExtensionStatus QueryExtensionStatus();

// What to tell the user when the extension does not run: what is wrong, the command that
// enables it, and that GNOME on Wayland sees a newly installed extension only after a new
// login. Empty for Enabled.
std::string ExtensionAdvice(const ExtensionStatus& status);

}  // namespace quarvel::platform::gnome
