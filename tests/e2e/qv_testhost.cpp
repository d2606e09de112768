// Stands in for the resident program in the end-to-end tests: loads the hook library,
// reads the profile, installs the X11 desktop and input hook, and runs until SIGTERM.
//
// Standard output gets "ready" once the keys are grabbed, "post <msg-hex>" for every
// message the hook posts to the main window, and "reloaded" after SIGHUP has read the
// profile again and the grabs follow it. UM_SHUTDOWN starts the shutdown command. Keys are
// named by the resource module QVRES when it loads.
#include <cstdio>
#include <string>

#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/system/commands/session_commands.h"
#include "tests/support/host_signals.h"
#include "tests/support/printing_poster.h"
#include "platform/input/input_hook.h"
#include "platform/pm/messages.h"
#include "platform/system/modules.h"

using namespace quarvel;

namespace {

constexpr pm::HWND kMainWindow = 0x4D41494E;  // stands for the main window; posts are printed
constexpr pm::HAB kAnchorBlock = 1;

static_assert(engine::kKeyCount == platform::input::kBindableKeys);

}  // namespace

int main() {
  const sigset_t signals = testing::BlockHostSignals();

  std::string error;
  std::unique_ptr<platform::X11Desktop> desktop = platform::X11Desktop::Open(nullptr, &error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_testhost: %s\n", error.c_str());
    return 1;
  }
  testing::PrintingPoster poster(kMainWindow, [] { platform::ShutdownSystem(); });
  platform::CommandSystemLock lock;
  engine::SetHookServices({desktop.get(), &poster, &lock});
  // Key names come from the resource module when it loads (string 6000 + key index).
  pm::HMODULE resources = 0;
  char failed[16] = {};
  const bool haveResources =
      platform::DosLoadModule(failed, sizeof failed, "QVRES", &resources) == platform::NO_ERROR;
  HotSetHwnd(kMainWindow, kAnchorBlock, resources);
  if (rpro() != 0) std::fprintf(stderr, "qv_testhost: the profile is incomplete\n");

  platform::input::InputHookOptions options;
  options.hook = &HotKeyHook;
  options.boundKeys = [](platform::input::BoundKeys& keys) { engine::QueryBoundKeys(keys); };
  options.onKeyPress = [&desktop](std::uint32_t time) { desktop->BeginKeyPress(time); };
  platform::X11Desktop* shared = desktop.get();
  options.companion = {shared->EventFd(), [shared] { shared->Fill(); },
                       [shared] { shared->Pump(); }};
  options.hab = kAnchorBlock;
  if (haveResources) {
    options.keyName = [resources](int keyIndex) {
      char name[84] = {};
      const auto id = static_cast<pm::ULONG>(6000 + keyIndex);
      return platform::WinLoadString(kAnchorBlock, resources, id, sizeof name, name) > 0
                 ? std::string(name)
                 : std::string();
    };
  }
  std::unique_ptr<platform::input::InputHook> input =
      platform::input::InputHook::Start(std::move(options), &error);
  if (input == nullptr) {
    std::fprintf(stderr, "qv_testhost: %s\n", error.c_str());
    return 1;
  }
  platform::input::InputHook* hook = input.get();
  engine::SetDefinitionsChangedNotice([hook] { hook->DefinitionsChanged(); });
  testing::ServeHost(signals, [&input] {
    rpro();
    input->Resync();
  });
  engine::SetDefinitionsChangedNotice(nullptr);
  input.reset();
  engine::SetHookServices({});
  return 0;
}
