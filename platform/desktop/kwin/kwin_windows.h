// The windows KWin manages, as the KWin desktop reads them: one interface with two sources
// behind it, KDE's window-management protocol (plasma_window_list.h) where KWin grants it
// to Quarvel, and a script running inside KWin (script_window_list.h) where it does not.
//
// Each window gets a number of its own when it is first seen (1, 2, ...; never reused) and
// keeps it until it closes. The list runs in KWin's order: the order in which KWin manages
// its windows, oldest first. Every call may come from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::platform::kwin {

struct KWinWindow {
  std::uint32_t id = 0;
  std::string uuid;  // KWin's own id of the window
  std::string title;
  std::string appId;
  std::uint32_t pid = 0;
  bool active = false;
  bool minimized = false;
  bool maximized = false;
  bool skipTaskbar = false;
  bool skipSwitcher = false;
  friend bool operator==(const KWinWindow&, const KWinWindow&) = default;
};

class KWinWindowList {
 public:
  virtual ~KWinWindowList() = default;

  // For messages: how the windows are read ("KDE's window-management protocol").
  virtual std::string How() const = 0;

  // Returns once every change KWin made before the call is in the list. False once KWin
  // has gone (or stopped answering).
  virtual bool Sync() = 0;
  // Takes in what KWin has sent by now, without waiting for it. False once KWin has gone.
  virtual bool CatchUp() { return Connected(); }
  virtual bool Connected() const = 0;

  // Called whenever a window appears, closes or changes, on the thread that read the
  // change, with no lock of the list held. Null: nothing is called.
  virtual void SetOnChange(std::function<void()> onChange) = 0;

  virtual std::vector<KWinWindow> Snapshot() const = 0;
  virtual std::optional<KWinWindow> Find(std::uint32_t id) const = 0;

  // Requests; false when the window is gone or KWin cannot be reached. KWin carries them
  // out after the call has returned.
  virtual bool Activate(std::uint32_t id) = 0;
  virtual bool SetMinimized(std::uint32_t id, bool minimized) = 0;
  virtual bool SetMaximized(std::uint32_t id, bool maximized) = 0;
};

}  // namespace quarvel::platform::kwin
