// The desktop on GNOME Shell, over Quarvel's Shell extension (shell_client.h).
//
// The switch list is the Shell's list of normal windows and dialogs, in the order they
// were made; a window's id is both its HWND and its HSWITCH. Titles are cut to 63 bytes on
// a UTF-8 boundary; a window that asks to be left out of task bars is invisible. `fl`
// reports SWP_MINIMIZE or SWP_MAXIMIZE, else SWP_RESTORE. The switch activates the window
// across workspaces (unminimizing it); minimize, maximize and restore are the Shell's own.
//
// Queries answer from the list the extension last sent. The Shell sends it ahead of every
// key press on the same connection, and the binder's presses are read after it, so a press
// sees every change made before it without a round trip of its own: Sync() does not go to
// the Shell. It takes the list as it was at the press that came last, when one came since:
// the Shell may have carried that press's switch out already (see GnomeBinder), and the
// press is decided on the windows as they were when it was made. Queries answer from that
// list until CatchUp() or the next Sync(), and the switch to the window the Shell has
// activated already asks nothing more of it. A count query takes a snapshot that the contents
// query answers. While the extension is not enabled the list is empty and every action
// fails.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/desktop_watch.h"
#include "platform/desktop/gnome/shell_client.h"

namespace quarvel::platform::gnome {

class GnomeDesktop final : public Desktop, public DesktopWatch {
 public:
  explicit GnomeDesktop(std::shared_ptr<ShellClient> client);
  ~GnomeDesktop() override;
  // Connects to the session bus. Null, with `error` set, when there is none; a desktop
  // without the extension is made all the same (see Connected()).
  static std::unique_ptr<GnomeDesktop> Open(std::string* error);

  // The connection the binder of this desktop shares, so that its presses come in order
  // with the window list.
  const std::shared_ptr<ShellClient>& Client() const { return client_; }

  // False while the extension is not enabled (or the bus has gone).
  bool Connected() const { return client_->Present(); }
  // Reads the list again (one round trip); false when the extension does not answer.
  bool Refresh() { return client_->Refresh(); }
  std::string Name() const { return "GNOME Shell"; }

  // DesktopWatch: the list is read on the client's own thread. False once the session
  // bus has gone.
  bool Sync() override;
  // Back to the list as last received.
  void CatchUp() override;
  std::vector<int> EventFds() override { return {}; }
  bool Dispatch() override { return client_->BusConnected(); }
  // Called on the client's thread whenever the list changes or the extension comes or
  // goes; it must not wait for the desktop.
  void SetOnChange(std::function<void()> onChange) override;

  pm::HWND QueryActiveWindow() override;
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override;
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override;
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override;
  // The whole list, in the Shell's order; starts a new snapshot as a count query does.
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override;
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override;
  bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y, pm::LONG cx,
                    pm::LONG cy, pm::ULONG fl) override;
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
  bool SwitchToProgram(pm::HSWITCH hswitch) override;

 private:
  // The list the queries answer from: the press's, else the latest.
  std::vector<ShellWindow> Windows() const;
  // A window of that list, found without copying the list.
  std::optional<ShellWindow> Find(std::uint32_t id) const;

  std::shared_ptr<ShellClient> client_;
  int subscription_ = 0;
  std::mutex onChangeMutex_;
  std::function<void()> onChange_;
  std::vector<ShellWindow> snapshot_;  // taken by the latest count query
  mutable std::mutex pressMutex_;      // Sync on the capture's thread, queries on any
  std::optional<PressView> pressView_;
};

// The switch entry of a window: its id, visibility, jumpable, the title cut to fit.
pm::SWCNTRL MakeSwitchEntry(const ShellWindow& window);

}  // namespace quarvel::platform::gnome
