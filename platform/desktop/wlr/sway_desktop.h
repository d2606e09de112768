// The desktop on sway: the foreign-toplevel desktop, with sway's IPC for what sway's
// protocol support lacks. sway 1.7 ignores the protocol's minimize and maximize; here a
// minimized window is one on the scratchpad: SC_MINIMIZE moves it there, SC_RESTORE and
// the switch bring it back into the layout. Maximize has no counterpart in a tiling
// layout and stays a protocol request that sway ignores.
//
// Which windows are on the scratchpad comes from sway's tree, read on Sync() and on a
// count query when the last reading is older than a key press may use.
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/wlr/sway_ipc.h"
#include "platform/desktop/wlr/sway_tree.h"
#include "platform/desktop/wlr/wlr_desktop.h"

namespace quarvel::platform::wlr {

class SwayDesktop final : public WaylandDesktop {
 public:
  SwayDesktop(std::unique_ptr<WlrDesktop> wlr, std::unique_ptr<SwayIpc> ipc);

  bool Sync() override;
  // The caller has read sway's window events up to now and none moved a window (to or
  // from the scratchpad): the last reading of the tree stands, nothing is read.
  void TreeIsCurrent();
  bool Connected() const override { return wlr_->Connected(); }
  ToplevelList& List() override { return wlr_->List(); }
  WindowFunctions Functions() const override;
  // Tiled windows have no maximized state, and sway ignores the protocol's request.
  bool CanMaximize() const override { return false; }
  std::string Name() const override { return "sway"; }

  pm::HWND QueryActiveWindow() override { return wlr_->QueryActiveWindow(); }
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override { return wlr_->QuerySwitchHandle(hwnd); }
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override {
    return wlr_->QuerySwitchEntry(hswitch, entry);
  }
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override;
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override;
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override;
  bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y, pm::LONG cx,
                    pm::LONG cy, pm::ULONG fl) override {
    return wlr_->SetWindowPos(hwnd, insertBehind, x, y, cx, cy, fl);
  }
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
  bool SwitchToProgram(pm::HSWITCH hswitch) override;

 private:
  using Clock = std::chrono::steady_clock;

  // Reads sway's tree and pairs its windows with the protocol's. Holds mutex_.
  void ReadTree();
  // The window's container, or null when sway's tree does not show it.
  SwayView* ViewOf(pm::HWND hwnd);
  bool Command(const std::string& command);

  std::unique_ptr<WlrDesktop> wlr_;
  std::mutex mutex_;  // guards the IPC connection and the tree below
  std::unique_ptr<SwayIpc> ipc_;
  std::vector<SwayView> views_;
  std::map<std::uint32_t, std::size_t> viewOf_;  // index into views_
  Clock::time_point treeTime_{};
};

// Connects to the session's compositor: sway when SWAYSOCK answers, else any compositor
// with the foreign-toplevel protocol. Null, with `error` set, when neither works.
std::unique_ptr<WaylandDesktop> OpenWaylandDesktop(std::string* error);

}  // namespace quarvel::platform::wlr
