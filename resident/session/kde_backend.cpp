#include "resident/session/kde_backend.h"

#include <chrono>

#include "platform/desktop/kwin/kwin_desktop.h"
#include "platform/desktop/kwin/kwin_watch.h"
#include "platform/input/kde/kglobalaccel_binder.h"
#include "platform/input/kde/kglobalaccel_release.h"
#include "resident/session/backend_registry.h"
#include "resident/session/kde_watchdog.h"

namespace quarvel::resident {

namespace {

using platform::kwin::KWinDesktop;
using platform::kwin::WindowSource;

class KdeBackend final : public BindingSyncBackend {
 public:
  // `desktop`: the protocol's, or null when the script is to be loaded at Install.
  explicit KdeBackend(std::unique_ptr<KWinDesktop> desktop) : desktop_(std::move(desktop)) {}

  std::string Name() const override { return "KDE Plasma"; }
  bool NativeWayland() const override { return true; }

  platform::Desktop& Desktop() override { return Windows(); }

  std::string Abilities() const override {
    if (!listed_) {
      return "desktop: KDE Plasma. KWin's windows cannot be read (" + why_ +
             "): no switch, minimize, maximize or restore; the view key works.";
    }
    return "desktop: KDE Plasma, windows through " + desktop_->How() +
           ". Switch to a window: yes, also on another virtual desktop; minimize: yes; "
           "maximize: yes; restore: yes.";
  }

  std::string KeysMessage() const override {
    std::string message =
        "hot keys: KDE global shortcuts, kept to the keys that act now; an unbound key, or "
        "a switch whose program is not running, reaches the program as typed. KWin hands "
        "the release of a hot key to the focused program.";
    if (watchdog_ != nullptr && !watchdog_->Watching()) {
      message += " Should Quarvel be killed, its hot keys stay active until it starts again (" +
                 watchdog_->Problem() + ").";
    }
    return message;
  }

  // The watchdog first: the binder registers nothing before a copy that died is undone.
  std::unique_ptr<platform::input::KeyCapture> StartCapture(const CaptureHost& host,
                                                            std::string* error) override {
    if (!Guard(error)) return nullptr;
    watchdog_->UnregisterAtDeath(platform::input::kQuarvelComponent);
    return BindingSyncBackend::StartCapture(host, error);
  }

  void ActivateOwnWindow(const std::string& title) override {
    KWinDesktop& desktop = Windows();
    RetryFor(std::chrono::seconds(2), [&] {
      desktop.Sync();
      for (const platform::kwin::KWinWindow& window : desktop.Windows().Snapshot()) {
        if (window.title == title && window.appId == "quarvel") {
          desktop.SwitchToProgram(window.id);
          return true;
        }
      }
      return false;
    });
  }

 protected:
  platform::DesktopWatch* Watch(std::string*) override {
    if (watch_ == nullptr) watch_ = std::make_unique<platform::kwin::KWinWatch>(Windows());
    return watch_.get();
  }
  std::unique_ptr<platform::input::Binder> MakeBinder() override {
    return std::make_unique<platform::input::KGlobalAccelBinder>();
  }

 private:
  // The watchdog, claimed the first time something goes into KWin. False, with `error`
  // set, when another copy holds Quarvel's KDE shortcuts.
  bool Guard(std::string* error) {
    if (!claimed_) {
      claimed_ = true;
      watchdog_ = KdeWatchdog::Claim(&refused_);
    }
    if (watchdog_ == nullptr && error != nullptr) *error = refused_;
    return watchdog_ != nullptr;
  }

  // The desktop; the script is loaded the first time it is needed, at Install.
  KWinDesktop& Windows() {
    if (desktop_ == nullptr) {
      desktop_ = KWinDesktop::Open(WindowSource::Script, &why_, [this](const std::string& plugin) {
        if (Guard(nullptr)) watchdog_->UnloadAtDeath(plugin);
      });
      if (desktop_ == nullptr) {
        listed_ = false;
        desktop_ = KWinDesktop::WithoutWindows(why_);
      }
    }
    return *desktop_;
  }

  // Declared first, so that it goes last: after the capture and the desktop released
  // what they hold, it is told of the normal end.
  std::unique_ptr<KdeWatchdog> watchdog_;
  bool claimed_ = false;
  std::string refused_;
  std::unique_ptr<KWinDesktop> desktop_;
  bool listed_ = true;
  std::string why_;
  std::unique_ptr<platform::kwin::KWinWatch> watch_;
};

}  // namespace

bool KdeSession() {
  return EnvironmentSet("WAYLAND_DISPLAY") &&
         CurrentDesktopIs([](const std::string& name) { return name == "KDE"; });
}

std::unique_ptr<DesktopBackend> OpenKdeBackend(std::string* error) {
  std::string protocolError;
  if (auto desktop = KWinDesktop::Open(WindowSource::Protocol, &protocolError)) {
    return std::make_unique<KdeBackend>(std::move(desktop));
  }
  if (!platform::kwin::KWinCompositor()) {
    if (error != nullptr) *error = "the compositor is not KWin";
    return nullptr;
  }
  return std::make_unique<KdeBackend>(nullptr);
}

}  // namespace quarvel::resident
