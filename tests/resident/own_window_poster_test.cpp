// The poster that also brings the main window forward through the desktop: posts come
// from several threads at once (the input thread's hot keys, the single-instance
// wake-ups) while its own thread activates the window on a slow desktop. Run under
// ThreadSanitizer, any unguarded access is reported; in any build, every message reaches
// the window, and a wake-up after the last activation is never lost.
#include "resident/session/own_window_poster.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/desktop/sim_desktop.h"
#include "platform/pm/messages.h"

namespace quarvel::resident {
namespace {

using namespace std::chrono_literals;

class CountingPoster final : public platform::WindowPoster {
 public:
  bool PostMsg(pm::HWND, pm::ULONG msg, pm::MPARAM, pm::MPARAM) override {
    std::lock_guard lock(mutex_);
    ++received_[msg == pm::UM_SHOWMAIN ? 0 : 1];
    return true;
  }
  std::array<int, 2> Received() {
    std::lock_guard lock(mutex_);
    return received_;
  }

 private:
  std::mutex mutex_;
  std::array<int, 2> received_{};  // UM_SHOWMAIN, anything else
};

// A desktop that takes a while to activate a window, and counts the activations (on the
// poster's thread only: the count is read once that thread has been joined).
class SlowBackend final : public DesktopBackend {
 public:
  std::string Name() const override { return "slow"; }
  platform::Desktop& Desktop() override { return desktop_; }
  std::unique_ptr<platform::input::KeyCapture> StartCapture(const CaptureHost&,
                                                            std::string*) override {
    return nullptr;
  }
  void ActivateOwnWindow(const std::string& title) override {
    std::this_thread::sleep_for(200us);
    titles_.push_back(title);
    lastActivation_.store(Clock::now().time_since_epoch().count());
  }
  using Clock = std::chrono::steady_clock;
  std::atomic<Clock::rep> lastActivation_{0};
  std::vector<std::string> titles_;

 private:
  platform::SimDesktop desktop_;
};

TEST(OwnWindowPoster, PostsFromManyThreadsReachTheWindowAndTheLastWakeUpActivatesIt) {
  CountingPoster inner;
  SlowBackend backend;
  constexpr int kThreads = 3;
  constexpr int kPosts = 400;
  SlowBackend::Clock::time_point lastPost;
  {
    OwnWindowPoster poster(inner, backend, [] { return std::string("Quarvel"); });
    std::vector<std::thread> senders;
    for (int t = 0; t < kThreads; ++t) {
      senders.emplace_back([&poster] {
        for (int i = 0; i < kPosts; ++i) {
          poster.PostMsg(1, i % 4 == 0 ? pm::UM_SHUTDOWN : pm::UM_SHOWMAIN, 0, 0);
        }
      });
    }
    for (std::thread& sender : senders) sender.join();
    lastPost = SlowBackend::Clock::now();
    // The window comes forward once more after the last wake-up.
    const auto deadline = SlowBackend::Clock::now() + 10s;
    while (backend.lastActivation_.load() < lastPost.time_since_epoch().count() &&
           SlowBackend::Clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }  // joins the poster's thread
  EXPECT_GE(backend.lastActivation_.load(), lastPost.time_since_epoch().count())
      << "the last wake-up was lost";
  const std::array<int, 2> received = inner.Received();
  EXPECT_EQ(received[0], kThreads * kPosts * 3 / 4);
  EXPECT_EQ(received[1], kThreads * kPosts / 4);
  ASSERT_FALSE(backend.titles_.empty());
  EXPECT_LE(backend.titles_.size(), std::size_t{kThreads * kPosts * 3 / 4})
      << "wake-ups that come while one is carried out are folded into one";
  for (const std::string& title : backend.titles_) EXPECT_EQ(title, "Quarvel");
}

}  // namespace
}  // namespace quarvel::resident
