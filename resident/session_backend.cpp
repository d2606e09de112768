#include "resident/session_backend.h"

#include <signal.h>

#include <QTimer>

#include <cstdlib>

#include "platform/pm/messages.h"
#include "platform/win/messages.h"
#include "platform/win/qt_window_poster.h"
#include "resident/resident_state.h"
#include "resident/session/session_wiring.h"

namespace quarvel::resident {

namespace {

class WiredHookInstaller final : public HookInstaller {
 public:
  explicit WiredHookInstaller(std::unique_ptr<SessionWiring> wiring) : wiring_(std::move(wiring)) {}

  void Install(pm::HAB hab) override {
    WiringHost host;
    host.hab = hab;
    host.resources = Resident().resources;
    host.poster = &poster_;
    host.ownWindowTitle = [] { return std::string(Resident().caption); };
    // The end runs as for a closing window; the main window's own connection ends with it.
    host.onDesktopGone = [] { ::raise(SIGTERM); };
    wiring_->Install(host);
    // What the desktop keeps Quarvel from doing, in the main window's message box once
    // the loop runs (the window exists by then); not for a start in hidden, where the
    // standard error has it.
    if (const pm::ULONG notice = wiring_->Notice(); notice != 0 && !HasLetter('h')) {
      QTimer::singleShot(0, [notice] {
        platform::win::WinPostMsg(Resident().client, pm::UM_MESSAGE, notice, 0);
      });
    }
  }

  void Release() override { wiring_->Release(); }

 private:
  std::unique_ptr<SessionWiring> wiring_;
  platform::win::QtWindowPoster poster_;
};

}  // namespace

std::unique_ptr<HookInstaller> MakeSessionHookInstaller() {
  std::unique_ptr<SessionWiring> wiring = SessionWiring::Choose();
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // The main window as a native Wayland client, unless the user chose otherwise.
  if (wiring->NativeWayland() && (platform == nullptr || *platform == '\0')) {
    setenv("QT_QPA_PLATFORM", "wayland", 1);
  }
  return std::make_unique<WiredHookInstaller>(std::move(wiring));
}

}  // namespace quarvel::resident
