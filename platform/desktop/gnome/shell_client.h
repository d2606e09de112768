// The session-bus client of Quarvel's GNOME Shell extension: the Shell's window list, kept
// up to date from the extension's change signal, its window commands and its accelerator
// grabs. One connection carries all of it, so the Shell's messages arrive in the order it
// sent them: the window list it sends ahead of a press is in place before the press is
// handed on.
//
// The client reads the bus on a thread of its own (a Qt event loop, so a QCoreApplication
// must exist); listeners are called there, one at a time, and must not wait for the client.
// Every other call may come from any thread. A call that gets no answer (the extension is
// not enabled, the Shell is busy past the time limit) fails; nothing waits longer than
// that limit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::platform::gnome {

inline constexpr char kShellService[] = "org.quarvel.Shell";
inline constexpr char kShellPath[] = "/org/quarvel/Shell";
inline constexpr char kShellInterface[] = "org.quarvel.Shell1";

struct ShellWindow {
  std::uint32_t id = 0;  // unique while the Shell runs; never 0
  std::string title;
  std::string wmClass;
  std::string appId;  // the desktop file's id, empty when the Shell knows none
  bool focused = false;
  bool minimized = false;
  bool maximized = false;
  bool skipTaskbar = false;
  std::int32_t workspace = -1;  // -1: on every workspace
  std::uint32_t stacking = 0;   // 0 is the bottom
};

// The window `id` of `windows`, or nothing.
std::optional<ShellWindow> FindWindow(const std::vector<ShellWindow>& windows, std::uint32_t id);

// Who holds an accelerator.
enum class HolderKind {
  None,     // nobody: it can be grabbed
  Setting,  // one of GNOME's keybinding settings; `name` is its description
  Grab,     // another program, through the Shell
  Quarvel,  // a grab of the extension's, for another client
  Invalid,  // the text names no key
};

struct Holder {
  HolderKind kind = HolderKind::None;
  std::string name;
};

// The window list as it was when a press arrived, and the window the Shell activated on
// that press (0: none).
struct PressView {
  std::vector<ShellWindow> windows;
  std::uint32_t activated = 0;
};

struct GrabResult {
  std::uint32_t action = 0;  // 0: not grabbed, see `holder`
  Holder holder;
};

class ShellClient {
 public:
  struct Listener {
    std::function<void()> windowsChanged;
    std::function<void(std::uint32_t action)> activated;
    // The extension's name came (true: the window list is read again first) or went.
    std::function<void(bool present)> presence;
    // The session bus connection was lost; nothing more comes.
    std::function<void()> busGone;
  };

  // Connects to the session bus and, when the extension answers, reads the window list.
  // Null, with `error` set, when there is no session bus.
  static std::shared_ptr<ShellClient> Connect(std::string* error);
  ~ShellClient();
  ShellClient(const ShellClient&) = delete;
  ShellClient& operator=(const ShellClient&) = delete;

  // The extension's name has an owner on the bus.
  bool Present() const;
  bool BusConnected() const;

  // The window list as last received, in the order the windows were made.
  std::vector<ShellWindow> Windows() const;
  // The window `id` of that list, looked up without copying the rest.
  std::optional<ShellWindow> Find(std::uint32_t id) const;
  // The window list as it was when the last press arrived (the Shell sends it ahead of
  // the press), once: nothing until the next press. A press the Shell carried out at once
  // changes the list right after; its decision is taken on the list before it.
  std::optional<PressView> TakePressView();
  // Reads the window list (one round trip). False when the extension does not answer.
  bool Refresh();

  // Window commands; false when the window has gone or the extension does not answer.
  bool Activate(std::uint32_t id);
  bool Minimize(std::uint32_t id);
  bool Maximize(std::uint32_t id);
  bool Restore(std::uint32_t id);

  // Nothing when the extension does not answer.
  std::optional<GrabResult> Grab(const std::string& accelerator);
  // The window a press of the grab activates in the Shell at once (0: none), before the
  // press is reported.
  std::optional<bool> SetTarget(std::uint32_t action, std::uint32_t window);
  std::optional<bool> Ungrab(std::uint32_t action);
  std::optional<Holder> HolderOf(const std::string& accelerator);

  // Listeners are called on the client's thread; Unsubscribe returns once none of the
  // listener's calls runs any more.
  int Subscribe(Listener listener);
  void Unsubscribe(int id);

  class Impl;

 private:
  explicit ShellClient(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarvel::platform::gnome
