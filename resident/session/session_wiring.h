// The one wiring of a hot-key host, for quarvel and for the test hosts alike: the desktop
// of the session, the key capture that works there, the main window's poster and the
// system lock handed to the engine, the notice that has the capture look again when the
// engine changes, and the start message of what works on this desktop.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "platform/input/key_capture.h"
#include "platform/pm/records.h"
#include "platform/system/system_lock.h"
#include "platform/win/window_poster.h"
#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

struct WiringHost {
  pm::HAB hab = 0;  // passed to the hook
  // The resource module: keys are named in messages by its strings (6000 + key index).
  // 0: by key index.
  pm::HMODULE resources = 0;
  // Where the engine posts UM_SHOWMAIN and UM_SHUTDOWN.
  platform::WindowPoster* poster = nullptr;
  // The main window's title: where the desktop gives the focus only on request, the
  // window is brought forward after each UM_SHOWMAIN. Optional.
  std::function<std::string()> ownWindowTitle;
  // Runs when the desktop goes away (the compositor ended). Optional.
  std::function<void()> onDesktopGone;
  // Told how long each rebinding of a binding-sync capture took after its change. Optional.
  std::function<void(std::chrono::nanoseconds)> onRebind;
};

class SessionWiring {
 public:
  // Chooses the back end by the session: in a Wayland session ($WAYLAND_DISPLAY) the
  // first of backend_registry's that matches and answers, else X11. Call before the
  // window system starts: a Wayland back end connects here, and says where none fits.
  static std::unique_ptr<SessionWiring> Choose();
  ~SessionWiring();  // Release()

  SessionWiring(const SessionWiring&) = delete;
  SessionWiring& operator=(const SessionWiring&) = delete;

  // The program's windows should be native Wayland clients.
  bool NativeWayland() const { return nativeWayland_; }
  // A string of the resource module for the main window to show once it exists (no back
  // end fits this Wayland desktop), 0 for none.
  pm::ULONG Notice() const { return notice_; }

  // Hands the desktop, the poster and the lock to the engine, starts the key capture and
  // the definitions-changed notice, and says what works. Without a desktop it says why
  // there are no hot keys, and the engine sees an empty desktop.
  void Install(const WiringHost& host);
  // Stops the notice and the capture (releasing every grab or binding) and takes the
  // services back from the engine; nothing reaches the engine afterwards.
  void Release();

  DesktopBackend* Backend() { return backend_.get(); }
  platform::input::KeyCapture* Capture() { return capture_.get(); }

 private:
  SessionWiring() = default;

  bool nativeWayland_ = false;
  pm::ULONG notice_ = 0;
  bool openX11_ = false;  // X11 opens at Install, with the program's own connection up
  std::unique_ptr<DesktopBackend> backend_;
  std::unique_ptr<platform::WindowPoster> poster_;
  std::unique_ptr<platform::SystemLock> lock_;
  std::unique_ptr<platform::input::KeyCapture> capture_;
};

}  // namespace quarvel::resident
