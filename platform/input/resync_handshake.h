// The handshake behind a hook's Resync(): a caller asks and waits until the hook's own
// thread has brought its keys up to date once after the request, or has ended.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace quarvel::platform::input {

class ResyncHandshake {
 public:
  // Counts a request, calls `wake` (which makes the thread look) and waits for the answer.
  template <typename Wake>
  void RequestAndWait(Wake wake) {
    std::unique_lock lock(mutex_);
    const std::uint64_t wanted = ++requested_;
    wake();
    answered_.wait(lock, [&] { return done_ >= wanted || finished_; });
  }

  // On the thread: the newest request not answered yet, or 0 when there is none.
  std::uint64_t Pending() {
    std::lock_guard lock(mutex_);
    return done_ < requested_ ? requested_ : 0;
  }

  // On the thread, after syncing: every request up to `request` is answered.
  void Answer(std::uint64_t request) {
    std::lock_guard lock(mutex_);
    if (request > done_) done_ = request;
    answered_.notify_all();
  }

  // On the thread, as it ends: no waiter waits any longer.
  void Finish() {
    std::lock_guard lock(mutex_);
    finished_ = true;
    answered_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable answered_;
  std::uint64_t requested_ = 0;
  std::uint64_t done_ = 0;
  bool finished_ = false;
};

}  // namespace quarvel::platform::input
