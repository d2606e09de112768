// KWin's windows read by a script that runs inside KWin, loaded once over KWin's scripting
// D-Bus interface: the way where KWin does not grant Quarvel its window-management
// protocol. The script reports the whole list whenever it changes, by a D-Bus call to an
// object on this list's own connection, and fetches Quarvel's requests with a call that
// is answered only once there is one: a request travels as one D-Bus reply, and no key
// press waits for a script to load. Calls that do not come from KWin are refused.
//
// The D-Bus connection is read on a thread of the list's own; the hosting program must
// have made a QCoreApplication (QApplication) first.
#pragma once

#include <memory>
#include <string>

#include "platform/desktop/kwin/kwin_windows.h"

namespace quarvel::platform::kwin {

class ScriptWindowList final : public KWinWindowList {
 public:
  // Loads and starts the script, and waits for its first report. Null, with `error` set,
  // when KWin does not answer on the session bus or refuses the script.
  static std::unique_ptr<ScriptWindowList> Open(std::string* error);
  ~ScriptWindowList() override;  // stops and unloads the script

  ScriptWindowList(const ScriptWindowList&) = delete;
  ScriptWindowList& operator=(const ScriptWindowList&) = delete;

  std::string How() const override { return "a KWin script"; }
  bool Sync() override;
  bool Connected() const override;
  void SetOnChange(std::function<void()> onChange) override;
  std::vector<KWinWindow> Snapshot() const override;
  std::optional<KWinWindow> Find(std::uint32_t id) const override;
  bool Activate(std::uint32_t id) override;
  bool SetMinimized(std::uint32_t id, bool minimized) override;
  bool SetMaximized(std::uint32_t id, bool maximized) override;

  class State;

 private:
  explicit ScriptWindowList(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// The script's text for the receiving object at `service` and `path`.
std::string WindowScript(const std::string& service, const std::string& path);

}  // namespace quarvel::platform::kwin
