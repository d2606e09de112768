// Messages posted to the program's windows from other threads (the input thread's posts,
// the single-instance wake-ups) while the GUI thread runs its loop, posts to itself and
// makes and destroys windows: every message to a live window arrives once, on the GUI
// thread, each thread's in the order posted. Run under ThreadSanitizer, any unguarded
// access on the way is reported.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QCoreApplication>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "platform/win/app.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "platform/win/qt_window_poster.h"
#include "tests/support/temp_folder.h"

namespace quarvel::platform::win {
namespace {

using namespace std::chrono_literals;

constexpr pm::ULONG kCounted = pm::WM_USER + 50;
constexpr int kPerThread = 3000;

std::thread::id guiThread;
std::map<pm::MPARAM, std::vector<pm::MPARAM>> received;  // by sender; GUI thread only
std::atomic<bool> offThread{false};

pm::MRESULT Counting(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg != kCounted) return WinDefWindowProc(hwnd, msg, mp1, mp2);
  if (std::this_thread::get_id() != guiThread) offThread = true;
  received[mp1].push_back(mp2);
  return 0;
}

pm::HWND MakeWindow() {
  pm::ULONG flags = 0;
  pm::HWND client = 0;
  return WinCreateStdWindow(pm::HWND_DESKTOP, 0, &flags, "QvCounting", "", 0, 0, 0, &client);
}

TEST(MessageQueue, PostsFromOtherThreadsArriveOnceInOrderOnTheGuiThread) {
  ::unsetenv("DISPLAY");
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  const testing::TempFolder runtime;
  ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
  ASSERT_NE(WinInitialize(0), 0u);
  guiThread = std::this_thread::get_id();
  ASSERT_EQ(WinRegisterClass(1, "QvCounting", &Counting, 0, 0), pm::kTrue);
  const pm::HWND target = MakeWindow();
  ASSERT_NE(target, 0u);

  std::atomic<int> started{0};
  auto sender = [&](pm::MPARAM id) {
    return std::thread([&, id] {
      QtWindowPoster poster;
      ++started;
      for (pm::MPARAM i = 0; i < kPerThread; ++i) poster.PostMsg(target, kCounted, id, i);
    });
  };
  std::thread first = sender(1);
  std::thread second = sender(2);
  // Meanwhile the GUI thread posts too, and windows come and go.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  for (pm::MPARAM i = 0; i < kPerThread || received[1].size() + received[2].size() < 2 * kPerThread;
       ++i) {
    if (i < kPerThread) WinPostMsg(target, kCounted, 3, i);
    if (i % 16 == 0) WinDestroyWindow(MakeWindow());
    QCoreApplication::processEvents();
    if (std::chrono::steady_clock::now() > deadline) break;
  }
  first.join();
  second.join();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  WinDestroyWindow(target);

  EXPECT_FALSE(offThread) << "a message was handled off the GUI thread";
  for (pm::MPARAM id : {1u, 2u}) {
    std::vector<pm::MPARAM> wanted(kPerThread);
    for (pm::MPARAM i = 0; i < kPerThread; ++i) wanted[i] = i;
    EXPECT_EQ(received[id], wanted) << "sender " << id;
  }
  EXPECT_EQ(received[3].size(), std::size_t{kPerThread});
}

}  // namespace
}  // namespace quarvel::platform::win
