#include "resident/hook_installer.h"

#include <dlfcn.h>

#include <cstdio>
#include <string>

#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/system/commands/session_commands.h"
#include "platform/input/input_hook.h"
#include "platform/win/qt_window_poster.h"

namespace quarvel::resident {

namespace {

class X11HookInstaller final : public HookInstaller {
 public:
  void Install(pm::HAB hab) override {
    std::string error;
    desktop_ = platform::X11Desktop::Open(nullptr, &error);
    if (desktop_ == nullptr) {
      std::fprintf(stderr, "quarvel: no hot keys: %s\n", error.c_str());
      return;
    }
    engine::SetHookServices({desktop_.get(), &poster_, &lock_});
    platform::input::InputHookOptions options;
    options.hook = &HotKeyHook;
    options.boundKeys = [](platform::input::BoundKeys& keys) { engine::QueryBoundKeys(keys); };
    platform::X11Desktop* desktop = desktop_.get();
    options.onKeyPress = [desktop](std::uint32_t time) { desktop->BeginKeyPress(time); };
    options.companion = {desktop->EventFd(), [desktop] { desktop->Fill(); },
                         [desktop] { desktop->Pump(); }};
    options.hab = hab;
    input_ = platform::input::InputHook::Start(std::move(options), &error);
    if (input_ == nullptr) {
      std::fprintf(stderr, "quarvel: no hot keys: %s\n", error.c_str());
      return;
    }
    platform::input::InputHook* input = input_.get();
    engine::SetDefinitionsChangedNotice([input] { input->DefinitionsChanged(); });
  }

  void Release() override {
    engine::SetDefinitionsChangedNotice(nullptr);  // before the input hook goes
    input_.reset();  // joins the input thread and ungrabs
    engine::SetHookServices({});
    desktop_.reset();
  }

 private:
  std::unique_ptr<platform::X11Desktop> desktop_;
  platform::win::QtWindowPoster poster_;
  platform::CommandSystemLock lock_;
  std::unique_ptr<platform::input::InputHook> input_;
};

static_assert(engine::kKeyCount == platform::input::kBindableKeys);

}  // namespace

std::unique_ptr<HookInstaller> MakeX11HookInstaller() { return std::make_unique<X11HookInstaller>(); }

pm::HMODULE QueryHookModule() {
  void* library = ::dlopen("libqvhook.so", RTLD_LAZY | RTLD_NOLOAD);
  if (library == nullptr) return 0;
  ::dlclose(library);  // only drops the reference just taken
  return 1;
}

}  // namespace quarvel::resident
