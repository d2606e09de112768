// Stands in for the resident program in the sway tests: loads the hook library, reads the
// profile, installs the Wayland desktop and the sway binding-sync hook, and runs until
// SIGTERM or until the compositor goes.
//
// Standard output gets "ready" once the keys are bound, "post <msg-hex>" for every message
// the hook posts to the main window, "rebind <nanoseconds>" for every rebinding that
// followed a change, "reloaded" after SIGHUP has read the profile again, and "gone" when
// the compositor went away. As in quarvel, a change of the definitions has the bindings
// computed again at once, without waiting for them; QV_RESYNC_MS sets how often they are
// computed again without a change (200 ms unless set).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hook/engine/consume_query.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/wlr/sway_desktop.h"
#include "platform/input/sway/sway_input_hook.h"
#include "platform/pm/messages.h"
#include "platform/system/commands/session_commands.h"
#include "tests/support/host_signals.h"
#include "tests/support/printing_poster.h"

using namespace quarvel;

namespace {

constexpr pm::HWND kMainWindow = 0x4D41494E;  // stands for the main window; posts are printed
constexpr pm::HAB kAnchorBlock = 1;

}  // namespace

int main() {
  const sigset_t signals = testing::BlockHostSignals();

  std::string error;
  std::unique_ptr<platform::wlr::WaylandDesktop> desktop = platform::wlr::OpenWaylandDesktop(&error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_wl_testhost: %s\n", error.c_str());
    return 1;
  }
  testing::PrintingPoster poster(kMainWindow);
  platform::CommandSystemLock lock;
  engine::SetHookServices({desktop.get(), &poster, &lock});
  HotSetHwnd(kMainWindow, kAnchorBlock, 0);
  if (rpro() != 0) std::fprintf(stderr, "qv_wl_testhost: the profile is incomplete\n");

  platform::input::SwayHookOptions options;
  options.hook = &HotKeyHook;
  options.consumedKeys = [](platform::input::BoundKeys& keys) { engine::QueryConsumedKeys(keys); };
  options.desktop = desktop.get();
  options.hab = kAnchorBlock;
  options.onCompositorGone = [] { kill(getpid(), SIGTERM); };
  if (const char* interval = std::getenv("QV_RESYNC_MS")) {
    options.resyncInterval = std::chrono::milliseconds(std::atol(interval));
  }
  options.onRebind = [](std::chrono::nanoseconds took) {
    std::printf("rebind %lld\n", static_cast<long long>(took.count()));
    std::fflush(stdout);
  };
  std::unique_ptr<platform::input::SwayInputHook> input =
      platform::input::SwayInputHook::Start(std::move(options), &error);
  if (input == nullptr) {
    std::fprintf(stderr, "qv_wl_testhost: %s\n", error.c_str());
    return 1;
  }
  platform::input::SwayInputHook* hook = input.get();
  engine::SetDefinitionsChangedNotice([hook] { hook->DefinitionsChanged(); });
  testing::ServeHost(signals, [] { rpro(); });
  const bool gone = !desktop->Connected();
  engine::SetDefinitionsChangedNotice(nullptr);
  input.reset();
  engine::SetHookServices({});
  if (gone) {
    std::printf("gone\n");
    std::fflush(stdout);
  }
  return 0;
}
