// The changes of a wlroots desktop, for a key capture that follows the windows: the
// foreign-toplevel list's events and, on sway, the IPC's `window` events (a move to or
// from the scratchpad, which the protocol does not report). Both are read on the
// capture's thread. sway's tree, which says what is on the scratchpad, is read again only
// after a move: reading it takes longer than the rest of a key press.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop/desktop_watch.h"
#include "platform/desktop/wlr/sway_desktop.h"
#include "platform/desktop/wlr/sway_ipc.h"
#include "platform/desktop/wlr/wlr_desktop.h"

namespace quarvel::platform::wlr {

class WaylandWatch final : public DesktopWatch {
 public:
  // `windowEvents`: a connection of its own to sway's IPC, or null on other compositors.
  WaylandWatch(WaylandDesktop& desktop, std::unique_ptr<SwayIpc> windowEvents);
  ~WaylandWatch() override;

  // A round trip on the protocol and on the IPC's events; the tree after a move.
  bool Sync() override;
  std::vector<int> EventFds() override;
  bool Dispatch() override;
  void SetOnChange(std::function<void()> onChange) override;
  // A window moved (to or from the scratchpad: sway's tree, not the protocol, says so).
  void CatchUp() override;

 private:
  bool ReadWindowEvents();
  void Take(const IpcMessage& message);
  // Reads the events up to an answer to a request sent now. False once sway has gone.
  bool WindowEventsBarrier();
  void TreeRead();

  WaylandDesktop& desktop_;
  SwayDesktop* sway_ = nullptr;  // when the desktop is sway
  std::unique_ptr<SwayIpc> windowEvents_;
  std::function<void()> onChange_;
  bool moved_ = false;
};

// The watch for `desktop`: on sway with its own subscription to `window` events. Null,
// with `error` set, when sway's IPC refuses the subscription.
std::unique_ptr<WaylandWatch> WatchWaylandDesktop(WaylandDesktop& desktop, std::string* error);

}  // namespace quarvel::platform::wlr
