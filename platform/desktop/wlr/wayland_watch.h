// The changes of a wlroots desktop, for a key capture that follows the windows: the
// foreign-toplevel list's events and, on sway, the IPC's `window` events (a move to the
// scratchpad or a focus change that the protocol may not report). Both are read on the
// capture's thread.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/desktop/desktop_watch.h"
#include "platform/desktop/wlr/sway_ipc.h"
#include "platform/desktop/wlr/wlr_desktop.h"

namespace quarvel::platform::wlr {

class WaylandWatch final : public DesktopWatch {
 public:
  // `windowEvents`: a connection of its own to sway's IPC, or null on other compositors.
  WaylandWatch(WaylandDesktop& desktop, std::unique_ptr<SwayIpc> windowEvents);
  ~WaylandWatch() override;

  bool Sync() override { return desktop_.Sync(); }
  std::vector<int> EventFds() override;
  bool Dispatch() override;
  void SetOnChange(std::function<void()> onChange) override;

 private:
  bool ReadWindowEvents();

  WaylandDesktop& desktop_;
  std::unique_ptr<SwayIpc> windowEvents_;
  std::function<void()> onChange_;
};

// The watch for `desktop`: on sway with its own subscription to `window` events. Null,
// with `error` set, when sway's IPC refuses the subscription.
std::unique_ptr<WaylandWatch> WatchWaylandDesktop(WaylandDesktop& desktop, std::string* error);

}  // namespace quarvel::platform::wlr
