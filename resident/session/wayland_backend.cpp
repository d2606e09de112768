/*
 * Joins the wlroots window list to binding sync. OpenWaylandBackend connects first and wraps the
 * desktop only when that worked. StartCapture passes on to the base class only on sway, and Watch
 * and MakeBinder supply the parts for it. On other compositors windows can still be listed and
 * switched, but no keys are bound.
 */
#include "resident/session/wayland_backend.h"

#include <chrono>

#include "platform/desktop/wlr/sway_desktop.h"
#include "platform/desktop/wlr/wayland_watch.h"
#include "platform/input/sway/sway_binder.h"

namespace quarvel::resident {

namespace {

using platform::wlr::Support;

const char* Describe(Support support) {
  switch (support) {
    case Support::Yes: return "yes";
    case Support::Requested: return "asked for; the compositor may ignore it";
    case Support::No: return "no";
  }
  // Reached only by a value outside the enumeration, which counts as no.
  return "no";
}

class WaylandBackend final : public BindingSyncBackend {
 public:
  explicit WaylandBackend(std::unique_ptr<platform::wlr::WaylandDesktop> desktop)
      : desktop_(std::move(desktop)) {}

  std::string Name() const override { return desktop_->Name(); }
  platform::Desktop& Desktop() override { return *desktop_; }
  bool NativeWayland() const override { return true; }

  std::string Abilities() const override {
    const platform::wlr::WindowFunctions functions = desktop_->Functions();
    return "desktop: " + desktop_->Name() + ". Switch to a window: " +
           Describe(functions.activate) + "; minimize: " + Describe(functions.minimize) +
           (Sway() ? " (the scratchpad)" : "") + "; maximize: " + Describe(functions.maximize) +
           (desktop_->CanMaximize()
                ? ""
                : " (TOGMAX, MAXALL and a switch's maximize flag leave their keys to the program)") +
           "; restore: " + Describe(functions.restore) + ".";
  }

  std::unique_ptr<platform::input::KeyCapture> StartCapture(const CaptureHost& host,
                                                            std::string* error) override {
    if (!Sway()) {
      if (error != nullptr) {
        *error = "this compositor offers no way to bind keys that Quarvel can use yet; the "
                 "view dialog still switches windows.";
      }
      return nullptr;
    }
    return BindingSyncBackend::StartCapture(host, error);
  }

  std::string KeysMessage() const override {
    return "hot keys: sway bindings, kept to the keys that act now; an unbound key, or a "
           "switch whose program is not running, reaches the program as typed.";
  }

  void ActivateOwnWindow(const std::string& title) override {
    // The window may not be listed yet right after UM_SHOWMAIN, so false asks for another try
    // within the two seconds. OwnWindowPoster calls this on its own thread, so the wait does not
    // hold up the hook.
    RetryFor(std::chrono::seconds(2), [&] {
      desktop_->List().Sync();
      for (const platform::wlr::Toplevel& window : desktop_->List().Snapshot()) {
        // Title and application id must both match, so that another program's window with the same
        // title, such as a web page, is not brought forward.
        if (window.title == title && window.appId == "quarvel") {
          desktop_->SwitchToProgram(window.id);
          return true;
        }
      }
      return false;
    });
  }

 protected:
  platform::DesktopWatch* Watch(std::string* error) override {
    // The watch is made on first use and then kept; after a failure watch_ is still null, so the
    // next call tries again.
    if (watch_ == nullptr) watch_ = platform::wlr::WatchWaylandDesktop(*desktop_, error);
    return watch_.get();
  }
  std::unique_ptr<platform::input::Binder> MakeBinder() override {
    return platform::input::MakeSwayBinder();
  }

 private:
  bool Sway() const { return desktop_->Name() == "sway"; }

  std::unique_ptr<platform::wlr::WaylandDesktop> desktop_;
  // Declared after desktop_, so that it is destroyed before the desktop it was made from.
  std::unique_ptr<platform::wlr::WaylandWatch> watch_;
};

}  // namespace

std::unique_ptr<DesktopBackend> OpenWaylandBackend(std::string* error) {
  std::unique_ptr<platform::wlr::WaylandDesktop> desktop =
      platform::wlr::OpenWaylandDesktop(error);
  if (desktop == nullptr) return nullptr;
  return std::make_unique<WaylandBackend>(std::move(desktop));
}

}  // namespace quarvel::resident
