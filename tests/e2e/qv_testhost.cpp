// Stands in for the resident program in the end-to-end tests, on X11 and on Wayland: loads
// the hook library and the resource module, reads the profile, installs the session's
// desktop and key capture through the same wiring as quarvel, and runs until SIGTERM or
// until the desktop goes.
//
// Standard output gets "ready" once the keys are captured, "post <msg-hex>" for every
// message the hook posts to the main window, "rebind <nanoseconds>" for every rebinding of
// a binding-sync capture that followed a change, "reloaded" after SIGHUP has read the
// profile again and the capture follows it, and "gone" when the desktop went away.
// UM_SHUTDOWN starts the shutdown command.
#include <signal.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <cstdio>

#include "hook/engine/qvhook.h"
#include "platform/pm/messages.h"
#include "platform/system/commands/session_commands.h"
#include "platform/system/modules.h"
#include "resident/session/session_wiring.h"
#include "tests/support/host_signals.h"
#include "tests/support/printing_poster.h"

using namespace quarvel;

namespace {

constexpr pm::HWND kMainWindow = 0x4D41494E;  // stands for the main window; posts are printed
constexpr pm::HAB kAnchorBlock = 1;

std::atomic<bool> desktopGone{false};

}  // namespace

int main(int argc, char** argv) {
  const sigset_t signals = testing::BlockHostSignals();
  // As quarvel's own: back ends that talk D-Bus (KDE Plasma) need one.
  QCoreApplication application(argc, argv);
  std::unique_ptr<resident::SessionWiring> wiring = resident::SessionWiring::Choose();

  testing::PrintingPoster poster(kMainWindow, [] { platform::ShutdownSystem(); });
  pm::HMODULE resources = 0;
  char failed[16] = {};
  if (platform::DosLoadModule(failed, sizeof failed, "QVRES", &resources) != platform::NO_ERROR) {
    resources = 0;  // keys are named by index
  }
  HotSetHwnd(kMainWindow, kAnchorBlock, resources);
  if (rpro() != 0) std::fprintf(stderr, "qv_testhost: the profile is incomplete\n");

  resident::WiringHost host;
  host.hab = kAnchorBlock;
  host.resources = resources;
  host.poster = &poster;
  host.onDesktopGone = [] {
    desktopGone.store(true);
    kill(getpid(), SIGTERM);
  };
  host.onRebind = [](std::chrono::nanoseconds took) {
    std::printf("rebind %lld\n", static_cast<long long>(took.count()));
    std::fflush(stdout);
  };
  wiring->Install(host);
  platform::input::KeyCapture* capture = wiring->Capture();
  if (capture == nullptr) {
    std::fprintf(stderr, "qv_testhost: no key capture\n");
    return 1;
  }
  testing::ServeHost(signals, [capture] {
    rpro();
    capture->Resync();
  });
  wiring->Release();
  if (desktopGone.load()) {
    std::printf("gone\n");
    std::fflush(stdout);
  }
  return 0;
}
