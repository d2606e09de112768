#include "resident/session/backend_registry.h"

#include <cstdlib>
#include <vector>

#ifdef QUARVEL_HAVE_WLROOTS
#include "resident/session/wayland_backend.h"
#endif

namespace quarvel::resident {

namespace {

[[maybe_unused]] bool WaylandSession() { return EnvironmentSet("WAYLAND_DISPLAY"); }

}  // namespace

std::span<const BackendEntry> WaylandBackends() {
  static const std::vector<BackendEntry> entries = {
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

}  // namespace quarvel::resident
