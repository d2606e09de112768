// X11: passive grabs with replay, on the session's display.
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/input/input_hook.h"
#include "resident/session/backend_registry.h"

namespace quarvel::resident {

namespace {

// Owns the X11 desktop, which serves both as the engine's desktop and as a second event source for
// the thread of the key capture.
class X11Backend final : public DesktopBackend {
 public:
  explicit X11Backend(std::unique_ptr<platform::X11Desktop> desktop) : desktop_(std::move(desktop)) {}

  std::string Name() const override { return "X11"; }
  platform::Desktop& Desktop() override { return *desktop_; }

  std::unique_ptr<platform::input::KeyCapture> StartCapture(const CaptureHost& host,
                                                            std::string* error) override {
    platform::input::InputHookOptions options;
    options.hook = host.hook;
    options.decide = host.decide;
    options.boundKeys = host.boundKeys;
    options.keyName = host.keyName;
    // The callbacks below hold a plain pointer, so the capture must end before this back end does;
    // SessionWiring::Release resets the capture while backend_ still exists.
    platform::X11Desktop* desktop = desktop_.get();
    options.onKeyPress = [desktop](std::uint32_t time) { desktop->BeginKeyPress(time); };
    // The input thread reads the desktop's events too, and fetches it before the first key.
    options.companion = {desktop->EventFd(), [desktop] { desktop->Pump(); }};
    options.hab = host.hab;
    return platform::input::InputHook::Start(std::move(options), error);
  }

 private:
  std::unique_ptr<platform::X11Desktop> desktop_;
};

}  // namespace

std::unique_ptr<DesktopBackend> OpenX11Backend(std::string* error) {
  // On failure the error text goes back to SessionWiring::Install, which says that there are no
  // hot keys and hands the engine no services.
  std::unique_ptr<platform::X11Desktop> desktop = platform::X11Desktop::Open(nullptr, error);
  if (desktop == nullptr) return nullptr;
  return std::make_unique<X11Backend>(std::move(desktop));
}

}  // namespace quarvel::resident
