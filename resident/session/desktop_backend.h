// One desktop as the session wiring sees it: the engine's view of its windows, what it
// lets Quarvel do, and the key capture that works there.
//
// Adding a desktop (the extension point):
//   1. a class derived from DesktopBackend, or from BindingSyncBackend when the desktop
//      binds chords (then it gives only its window watch and a binder: the capture, the
//      record, the reports and the release are shared);
//   2. an entry in backend_registry.cpp: a name, a detection rule that looks at the
//      session (environment, sockets, bus names) without side effects, and an opener that
//      connects and returns null with an error when the desktop does not answer;
//   3. its sources added to qv_session_wiring in CMakeLists.txt.
// The first entry whose rule matches and whose opener succeeds is used; a Wayland session
// that none serves falls back to X11 through Xwayland, and says so.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_watch.h"
#include "platform/input/binding_sync/binder.h"
#include "platform/input/key_capture.h"

namespace quarvel::resident {

// What the wiring gives a back end to start its key capture with.
struct CaptureHost {
  platform::input::KeyHookFunction hook = nullptr;             // HotKeyHook
  platform::input::KeyDecideFunction decide = nullptr;         // HotKeyHookVerdict
  std::function<void(platform::input::BoundKeys&)> boundKeys;     // keys with a definition
  std::function<void(platform::input::BoundKeys&)> consumedKeys;  // keys a press would consume now
  std::function<void(std::span<std::uint32_t>)> switchTargets;    // where each press would switch
  platform::input::KeyNameLookup keyName;                         // "Ctrl+Shift+A"
  std::function<void(const std::string&)> report;                 // one message line
  std::function<void()> onDesktopGone;                            // optional
  std::function<void(std::chrono::nanoseconds)> onRebind;         // optional
  pm::HAB hab = 0;
};

class DesktopBackend {
 public:
  virtual ~DesktopBackend() = default;

  // For messages: "X11", "sway".
  virtual std::string Name() const = 0;
  // The windows the engine searches and switches.
  virtual platform::Desktop& Desktop() = 0;
  // Quarvel's own windows run as native Wayland clients on this desktop.
  virtual bool NativeWayland() const { return false; }
  // What the desktop lets Quarvel do, said once at start; empty: nothing to say.
  virtual std::string Abilities() const { return ""; }
  // Starts the key capture. Null, with `error` set, when keys cannot be captured here.
  virtual std::unique_ptr<platform::input::KeyCapture> StartCapture(const CaptureHost& host,
                                                                    std::string* error) = 0;
  // Said once the capture runs: how the keys work here; empty: nothing to say.
  virtual std::string KeysMessage() const { return ""; }
  // Brings the program's own window with this title forward, where the desktop gives
  // the focus only on request (a Wayland compositor ignores a program's own request).
  // Waits a bounded time for the window to be listed. Nothing where it is not needed.
  virtual void ActivateOwnWindow(const std::string& title) { (void)title; }
};

// A desktop that binds chords: sway, KDE Plasma, GNOME. The binding-sync capture drives
// the binder and follows the watch.
class BindingSyncBackend : public DesktopBackend {
 public:
  std::unique_ptr<platform::input::KeyCapture> StartCapture(const CaptureHost& host,
                                                            std::string* error) override;

 protected:
  // The window changes; lives as long as the back end. Null, with `error` set, when they
  // cannot be followed.
  virtual platform::DesktopWatch* Watch(std::string* error) = 0;
  virtual std::unique_ptr<platform::input::Binder> MakeBinder() = 0;

  // For ActivateOwnWindow: runs `attempt` every 20 ms until it returns true (it found the
  // window and activated it) or `limit` has passed.
  static void RetryFor(std::chrono::milliseconds limit, const std::function<bool()>& attempt);
};

}  // namespace quarvel::resident
