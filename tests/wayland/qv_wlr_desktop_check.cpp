// Drives the Wayland desktop directly, with the commands of tests/support/desktop_check_loop.h:
// the sway desktop when SWAYSOCK is set, else the plain foreign-toplevel desktop.
#include <cstdio>
#include <string>

#include "platform/desktop/wlr/sway_desktop.h"
#include "tests/support/desktop_check_loop.h"

using namespace quarvel;

int main() {
  std::string error;
  std::unique_ptr<platform::wlr::WaylandDesktop> desktop = platform::wlr::OpenWaylandDesktop(&error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_wlr_desktop_check: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "qv_wlr_desktop_check: %s\n", desktop->Name().c_str());
  return testing::RunDesktopCheck(*desktop, [&desktop] { desktop->Sync(); });
}
