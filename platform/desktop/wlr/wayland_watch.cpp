/*
 * Merges two sources of window changes, the toplevel list's protocol events and, on sway, a
 * subscribed IPC connection, behind one callback and one set of descriptors. Window events pass
 * through Take(), which notes in `moved_` that sway's tree has gone stale; TreeRead() spends that
 * flag later, from Sync() or CatchUp(). The desktop is held by reference and must outlive the
 * watch.
 */
#include "platform/desktop/wlr/wayland_watch.h"

#include <poll.h>

namespace quarvel::platform::wlr {

WaylandWatch::WaylandWatch(WaylandDesktop& desktop, std::unique_ptr<SwayIpc> windowEvents)
    : desktop_(desktop),
      sway_(dynamic_cast<SwayDesktop*>(&desktop)),
      windowEvents_(std::move(windowEvents)) {}

bool WaylandWatch::Sync() {
  if (sway_ == nullptr || windowEvents_ == nullptr) return desktop_.Sync();
  // The tree comes last because the barrier may still take in a move that sets `moved_`. Neither
  // result cuts the sequence short, so both sources are read even when one is lost.
  const bool listAlive = desktop_.List().Sync();
  const bool eventsAlive = WindowEventsBarrier();
  TreeRead();
  return listAlive && eventsAlive;
}

// The answer carries the request's type and follows the events sway had already queued on this
// connection, so those have gone through Take() by the time it is seen.
bool WaylandWatch::WindowEventsBarrier() {
  if (!windowEvents_->Send(ipc::kGetVersion, "")) return false;
  for (;;) {
    const std::optional<IpcMessage> message = windowEvents_->Receive();
    if (!message || message->type == ipc::kEventShutdown) return false;
    if (message->type == ipc::kGetVersion) return true;
    Take(*message);
  }
}

// The tree again after a move; else the last reading stands.
void WaylandWatch::TreeRead() {
  if (sway_ == nullptr) return;
  if (moved_) {
    moved_ = false;
    sway_->Sync();
  } else {
    sway_->TreeIsCurrent();
  }
}

// The list belongs to the desktop and lives on; a callback left there could run after its owner
// has gone.
WaylandWatch::~WaylandWatch() { desktop_.List().SetOnChange(nullptr); }

std::vector<int> WaylandWatch::EventFds() {
  std::vector<int> fds{desktop_.List().Fd()};
  if (windowEvents_ != nullptr) fds.push_back(windowEvents_->Fd());
  return fds;
}

void WaylandWatch::SetOnChange(std::function<void()> onChange) {
  onChange_ = std::move(onChange);
  desktop_.List().SetOnChange(onChange_);
}

bool WaylandWatch::Dispatch() {
  const bool listAlive = desktop_.List().Dispatch();
  return ReadWindowEvents() && listAlive;
}

// Reads the `window` events that wait, without blocking for more.
bool WaylandWatch::ReadWindowEvents() {
  if (windowEvents_ == nullptr) return true;
  for (;;) {
    pollfd fd{windowEvents_->Fd(), POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0) return true;
    // A hangup with input still pending is not the end yet: the remaining messages are read first.
    if ((fd.revents & (POLLHUP | POLLERR)) != 0 && (fd.revents & POLLIN) == 0) return false;
    const std::optional<IpcMessage> message = windowEvents_->Receive();
    if (!message || message->type == ipc::kEventShutdown) return false;
    Take(*message);
  }
}

void WaylandWatch::Take(const IpcMessage& message) {
  if (message.type != ipc::kEventWindow) return;
  // The protocol reports windows opening, closing, retitled and focused itself; a move to
  // or from the scratchpad (or a floating change) only sway's tree shows.
  for (const char* change : {"move", "floating"}) {
    // Matches the raw JSON with or without a space after the colon: "move" sets the flag, while
    // "focus" leaves it alone and still reaches the callback below.
    if (message.payload.find(std::string(R"("change": ")") + change + '"') != std::string::npos ||
        message.payload.find(std::string(R"("change":")") + change + '"') != std::string::npos) {
      moved_ = true;
    }
  }
  if (onChange_) onChange_();
}

void WaylandWatch::CatchUp() { TreeRead(); }

std::unique_ptr<WaylandWatch> WatchWaylandDesktop(WaylandDesktop& desktop, std::string* error) {
  std::unique_ptr<SwayIpc> windowEvents;
  if (desktop.Name() == "sway") {
    windowEvents = SwayIpc::Connect(nullptr, error);
    if (windowEvents == nullptr) return nullptr;
    const std::optional<std::string> reply =
        windowEvents->Request(ipc::kSubscribe, R"(["window","shutdown"])");
    if (!reply || reply->find("true") == std::string::npos) {
      if (error != nullptr) *error = "sway refused to report window changes";
      return nullptr;
    }
  }
  return std::make_unique<WaylandWatch>(desktop, std::move(windowEvents));
}

}  // namespace quarvel::platform::wlr
