// Drives the X11 desktop directly, with the commands of tests/support/desktop_check_loop.h,
// and one of its own:
//   trips            -> "trips <n>"          (round trips to the server so far, decimal)
#include <cstdio>
#include <string>

#include "platform/desktop/x11/x11_desktop.h"
#include "tests/support/desktop_check_loop.h"

using namespace quarvel;

int main() {
  std::string error;
  auto desktop = platform::X11Desktop::Open(nullptr, &error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_desktop_check: %s\n", error.c_str());
    return 1;
  }
  return testing::RunDesktopCheck(
      *desktop, [&desktop] { desktop->BeginKeyPress(0); },
      [&desktop](const std::string& command, pm::ULONG, pm::ULONG) {
        if (command != "trips") return false;
        std::printf("trips %llu\n", static_cast<unsigned long long>(desktop->RoundTrips()));
        return true;
      });
}
