// Drives the GNOME desktop directly, with the commands of tests/support/desktop_check_loop.h.
#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "platform/desktop/gnome/gnome_desktop.h"
#include "tests/support/desktop_check_loop.h"

using namespace quarvel;

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::string error;
  std::unique_ptr<platform::gnome::GnomeDesktop> desktop = platform::gnome::GnomeDesktop::Open(&error);
  // The null test must come first, as it guards the call to Connected. Only a failed Open has its
  // reason in error; a desktop without a connection gets the fixed text.
  if (desktop == nullptr || !desktop->Connected()) {
    std::fprintf(stderr, "qv_gnome_desktop_check: %s\n",
                 desktop == nullptr ? error.c_str() : "the extension does not answer");
    return 1;
  }
  // The callback holds desktop by reference, which outlives the loop.
  return testing::RunDesktopCheck(*desktop, [&desktop] { desktop->Refresh(); });
}
