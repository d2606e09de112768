// Drives the KWin desktop directly, with the commands of tests/support/desktop_check_loop.h.
// The argument chooses the window list: "protocol", "script" or "any" (the default, as
// quarvel chooses). Besides the common commands:
//   app HWND         -> "app <app id in hex>"    (empty when the window has gone)
#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/desktop/kwin/kwin_desktop.h"
#include "tests/support/desktop_check_loop.h"

using namespace quarvel;
using platform::kwin::WindowSource;

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);  // for Qt D-Bus
  WindowSource source = WindowSource::Any;
  if (argc > 1 && std::strcmp(argv[1], "protocol") == 0) source = WindowSource::Protocol;
  if (argc > 1 && std::strcmp(argv[1], "script") == 0) source = WindowSource::Script;
  std::string error;
  auto desktop = platform::kwin::KWinDesktop::Open(source, &error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_kwin_desktop_check: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "qv_kwin_desktop_check: %s\n", desktop->How().c_str());
  auto app = [&desktop](const std::string& command, pm::ULONG hwnd, pm::ULONG) {
    if (command != "app") return false;
    std::printf("app ");
    if (const auto window = desktop->Windows().Find(hwnd)) {
      for (const char c : window->appId) std::printf("%02x", static_cast<unsigned char>(c));
    }
    std::printf("\n");
    return true;
  };
  return testing::RunDesktopCheck(
      *desktop, [&desktop] { desktop->Sync(); }, app);
}
