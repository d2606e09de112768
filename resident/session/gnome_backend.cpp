/*
 * Serves GNOME Shell's windows and key binder through one connection, which the methods that need
 * the Shell reach by way of Gnome(). Opening the back end only queries the extension's status; the
 * first such method connects, and that result, good or bad, is kept for the object's life. The
 * base class's StartCapture calls Watch before MakeBinder, so the binder is built on a connection
 * already made.
 */
#include "resident/session/gnome_backend.h"

#include <chrono>

#include "platform/desktop/gnome/extension_status.h"
#include "platform/desktop/gnome/gnome_desktop.h"
#include "platform/desktop/sim_desktop.h"
#include "platform/input/gnome/gnome_binder.h"
#include "resident/session/backend_registry.h"

namespace quarvel::resident {

namespace {

class GnomeBackend final : public BindingSyncBackend {
 public:
  std::string Name() const override { return "GNOME Shell"; }

  platform::Desktop& Desktop() override {
    // The first call settles the answer: since a failed connection is not tried again, later calls
    // return the same object.
    platform::gnome::GnomeDesktop* desktop = Gnome(nullptr);
    if (desktop != nullptr) return *desktop;
    return none_;
  }

  bool NativeWayland() const override { return true; }

  std::string Abilities() const override {
    return "desktop: GNOME Shell, through Quarvel's extension. Switch to a window: yes, also "
           "on another workspace; minimize: yes; maximize: yes; restore: yes.";
  }

  std::string KeysMessage() const override {
    return "hot keys: grabbed in GNOME Shell by Quarvel's extension, kept to the keys that act "
           "now; an unbound key, or a switch whose program is not running, reaches the "
           "program as typed.";
  }

  void ActivateOwnWindow(const std::string& title) override {
    platform::gnome::GnomeDesktop* desktop = Gnome(nullptr);
    if (desktop == nullptr) return;
    // A first show can take a while: the window is made then.
    RetryFor(std::chrono::seconds(5), [&] {
      // Runs in each round, before the list is read, as the window may not exist yet at the first
      // try.
      desktop->Refresh();
      // Qt names the program's Wayland windows by its desktop file: quarvel.
      for (const platform::gnome::ShellWindow& window : desktop->Client()->Windows()) {
        // The title alone could match another program's window.
        if (window.title == title && window.wmClass == "quarvel") {
          desktop->Client()->Activate(window.id);
          return true;
        }
      }
      return false;
    });
  }

 protected:
  platform::DesktopWatch* Watch(std::string* error) override { return Gnome(error); }

  std::unique_ptr<platform::input::Binder> MakeBinder() override {
    platform::gnome::GnomeDesktop* desktop = Gnome(nullptr);
    if (desktop == nullptr) return nullptr;
    return std::make_unique<platform::input::GnomeBinder>(desktop->Client());
  }

 private:
  // The desktop, connected on first use: the Shell's client needs the program's Qt
  // application, which does not exist yet when the back end is chosen.
  platform::gnome::GnomeDesktop* Gnome(std::string* error) {
    // failed_ limits this to one attempt. error_ keeps the message, so that a first caller passing
    // null, as Desktop() does, does not lose it for Watch().
    if (desktop_ == nullptr && !failed_) {
      desktop_ = platform::gnome::GnomeDesktop::Open(&error_);
      failed_ = desktop_ == nullptr;
    }
    if (desktop_ == nullptr && error != nullptr) *error = error_;
    return desktop_.get();
  }

  std::unique_ptr<platform::gnome::GnomeDesktop> desktop_;
  bool failed_ = false;
  std::string error_;
  platform::SimDesktop none_;  // answers while the Shell cannot be reached: no windows
};

}  // namespace

bool GnomeSession() {
  // In "ubuntu:GNOME" the second name matches; "GNOME-Classic" matches by its prefix, while
  // "GNOMEX" does not.
  return CurrentDesktopIs(
      [](const std::string& name) { return name == "GNOME" || name.rfind("GNOME-", 0) == 0; });
}

std::unique_ptr<DesktopBackend> OpenGnomeBackend(std::string* error) {
  const platform::gnome::ExtensionStatus status = platform::gnome::QueryExtensionStatus();
  // Checked here because connecting is put off: otherwise the back end would be chosen even where
  // the extension is not enabled.
  if (status.state != platform::gnome::ExtensionState::Enabled) {
    if (error != nullptr) *error = platform::gnome::ExtensionAdvice(status);
    return nullptr;
  }
  return std::make_unique<GnomeBackend>();
}

}  // namespace quarvel::resident
