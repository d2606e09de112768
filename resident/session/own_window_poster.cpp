/*
 * Passes each message on through the inner poster and, after a UM_SHOWMAIN, wakes a worker thread
 * that activates the window; requests made while an activation runs merge into one more.
 */
#include "resident/session/own_window_poster.h"

#include "platform/pm/messages.h"

namespace quarvel::resident {

OwnWindowPoster::OwnWindowPoster(platform::WindowPoster& inner, DesktopBackend& backend,
                                 std::function<std::string()> title)
    : inner_(inner), backend_(backend), title_(std::move(title)), thread_([this] { Run(); }) {}

OwnWindowPoster::~OwnWindowPoster() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

bool OwnWindowPoster::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  const bool posted = inner_.PostMsg(hwnd, msg, mp1, mp2);
  if (msg == pm::UM_SHOWMAIN) {
    std::lock_guard lock(mutex_);
    pending_ = true;
    wake_.notify_all();
  }
  return posted;
}

void OwnWindowPoster::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return pending_ || stop_; });
    if (stop_) return;
    pending_ = false;
    // The lock is dropped for the activation, so that PostMsg can set pending_ meanwhile; the next
    // wait then returns at once.
    lock.unlock();
    backend_.ActivateOwnWindow(title_());
    lock.lock();
  }
}

}  // namespace quarvel::resident
