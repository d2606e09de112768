#include "resident/session/backend_registry.h"

#include <cstdlib>
#include <sstream>
#include <vector>

#ifdef QUARVEL_HAVE_WLROOTS
#include "resident/session/wayland_backend.h"
#endif
#ifdef QUARVEL_HAVE_GNOME
#include "resident/session/gnome_backend.h"
#endif
#ifdef QUARVEL_HAVE_KDE
#include "resident/session/kde_backend.h"
#endif

namespace quarvel::resident {

namespace {

[[maybe_unused]] bool WaylandSession() { return EnvironmentSet("WAYLAND_DISPLAY"); }

#ifdef QUARVEL_HAVE_GNOME
bool GnomeWaylandSession() { return WaylandSession() && GnomeSession(); }
constexpr pm::ULONG kGnomeExtensionString = 4142;        // with Xwayland
constexpr pm::ULONG kGnomeExtensionNoX11String = 4143;   // without it
#endif

}  // namespace

std::span<const BackendEntry> WaylandBackends() {
  static const std::vector<BackendEntry> entries = {
#ifdef QUARVEL_HAVE_GNOME
      // GNOME Shell, through Quarvel's Shell extension.
      {"gnome", GnomeWaylandSession, OpenGnomeBackend, kGnomeExtensionString,
       kGnomeExtensionNoX11String},
#endif
#ifdef QUARVEL_HAVE_KDE
      // KDE Plasma: KWin's windows, binding sync with KGlobalAccel.
      {"kde", KdeSession, OpenKdeBackend},
#endif
#ifdef QUARVEL_HAVE_WLROOTS
      // sway (binding sync over its IPC) and other wlroots compositors (windows, no keys).
      {"wlroots", WaylandSession, OpenWaylandBackend},
#endif
  };
  return entries;
}

bool EnvironmentSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

bool CurrentDesktopIs(const std::function<bool(const std::string& name)>& wanted) {
  const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
  std::istringstream names(desktops != nullptr ? desktops : "");
  for (std::string name; std::getline(names, name, ':');) {
    if (wanted(name)) return true;
  }
  return false;
}

}  // namespace quarvel::resident
