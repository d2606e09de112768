// The X11 desktop used from two threads at once, as quarvel uses it: the input thread
// reads the connection's events as they come (Pump) and answers key presses, while the
// GUI thread asks for the list and the active window, and windows come, change their
// titles and go meanwhile. Run under ThreadSanitizer, any unguarded access is reported;
// in any build, the list must end as the windows are.
//
// Two desktops: no window manager (the clients are the root's mapped children) and one
// that publishes an EWMH client list, played by the test itself.
#include <gtest/gtest.h>
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/desktop/x11/x11_desktop.h"
#include "platform/pm/messages.h"
#include "tests/support/private_x_server.h"

namespace quarvel::platform {
namespace {

using namespace std::chrono_literals;

// Makes, renames and destroys windows; with `manager`, keeps _NET_CLIENT_LIST as an EWMH
// window manager would.
class Windows {
 public:
  Windows(const std::string& display, bool manager) : manager_(manager) {
    c_ = xcb_connect(display.c_str(), nullptr);
    xcb_ewmh_init_atoms_replies(&ewmh_, xcb_ewmh_init_atoms(c_, &ewmh_), nullptr);
    screen_ = ewmh_.screens[0];
    if (manager_) {
      const xcb_window_t check = xcb_generate_id(c_);
      xcb_create_window(c_, XCB_COPY_FROM_PARENT, check, screen_->root, 0, 0, 1, 1, 0,
                        XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
      xcb_ewmh_set_supporting_wm_check(&ewmh_, check, check);
      xcb_ewmh_set_supporting_wm_check(&ewmh_, screen_->root, check);
      Publish();
    }
    Sync();
  }
  ~Windows() {
    xcb_ewmh_connection_wipe(&ewmh_);
    xcb_disconnect(c_);
  }

  void Open(const std::string& title) {
    const xcb_window_t window = xcb_generate_id(c_);
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window, screen_->root, 0, 0, 50, 50, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
    SetTitle(window, title);
    xcb_map_window(c_, window);
    titles_[window] = title;
    Publish();
  }
  void Rename(std::size_t i, const std::string& title) {
    auto it = std::next(titles_.begin(), static_cast<long>(i % titles_.size()));
    SetTitle(it->first, title);
    it->second = title;
  }
  void Close(std::size_t i) {
    auto it = std::next(titles_.begin(), static_cast<long>(i % titles_.size()));
    xcb_destroy_window(c_, it->first);
    titles_.erase(it);
    Publish();
  }
  // Makes a window the active one: as the manager says, or by the focus without one.
  xcb_window_t Activate(std::size_t i) {
    auto it = std::next(titles_.begin(), static_cast<long>(i % titles_.size()));
    if (manager_) {
      xcb_ewmh_set_active_window(&ewmh_, 0, it->first);
    } else {
      xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, it->first, XCB_CURRENT_TIME);
    }
    return it->first;
  }
  void Sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
  std::size_t Count() const { return titles_.size(); }
  const std::map<xcb_window_t, std::string>& Titles() const { return titles_; }

 private:
  void SetTitle(xcb_window_t window, const std::string& title) {
    xcb_ewmh_set_wm_name(&ewmh_, window, static_cast<std::uint32_t>(title.size()), title.data());
  }
  void Publish() {
    if (!manager_) return;
    std::vector<xcb_window_t> list;
    for (const auto& [window, title] : titles_) list.push_back(window);
    xcb_ewmh_set_client_list(&ewmh_, 0, static_cast<std::uint32_t>(list.size()), list.data());
  }

  bool manager_;
  xcb_connection_t* c_ = nullptr;
  xcb_ewmh_connection_t ewmh_{};
  xcb_screen_t* screen_ = nullptr;
  std::map<xcb_window_t, std::string> titles_;
};

std::map<xcb_window_t, std::string> Listed(X11Desktop& desktop) {
  static pm::SWBLOCK block;
  desktop.QuerySwitchList(&block, sizeof block);
  std::map<xcb_window_t, std::string> listed;
  for (pm::ULONG i = 0; i < block.cswentry; ++i) {
    listed[block.aswentry[i].hswitch] = block.aswentry[i].swctl.szSwtitle;
  }
  return listed;
}

class DesktopThreads : public ::testing::TestWithParam<bool> {};

TEST_P(DesktopThreads, InputAndGuiThreadsMeetAChangingDesktopAndTheListEndsAsTheWindowsAre) {
  testing::PrivateXServer server;
  if (server.display().empty()) GTEST_SKIP() << "Xvfb is not available";
  Windows windows(server.display(), GetParam());
  for (int i = 0; i < 20; ++i) windows.Open("Window " + std::to_string(i));
  windows.Sync();

  std::string error;
  std::unique_ptr<X11Desktop> desktop = X11Desktop::Open(server.display().c_str(), &error);
  ASSERT_NE(desktop, nullptr) << error;
  std::atomic<bool> stop{false};
  std::atomic<int> presses{0};

  std::thread input([&] {
    desktop->Fill();
    pollfd fd{desktop->EventFd(), POLLIN, 0};
    while (!stop.load()) {
      if (poll(&fd, 1, 2) > 0) desktop->Pump();
      // A key press: the list, a state, a switch.
      desktop->BeginKeyPress(0);
      pm::SWBLOCK* block = new pm::SWBLOCK;
      const pm::ULONG count = desktop->QuerySwitchList(block, sizeof *block);
      if (count > 0) {
        const pm::HWND target = block->aswentry[count / 2].swctl.hwnd;
        pm::SWP swp{};
        desktop->QueryWindowPos(target, &swp);
        desktop->SwitchToProgram(target);
      }
      delete block;
      ++presses;
    }
  });
  std::thread gui([&] {
    while (!stop.load()) {
      pm::SWCNTRL entry{};
      desktop->QuerySwitchEntry(desktop->QuerySwitchHandle(desktop->QueryActiveWindow()), &entry);
      desktop->QuerySwitchList(nullptr, 0);
      std::this_thread::sleep_for(1ms);
    }
  });

  for (int round = 0; round < 60; ++round) {
    windows.Open("New " + std::to_string(round));
    windows.Rename(static_cast<std::size_t>(round) * 7, "Renamed " + std::to_string(round));
    if (round % 2 == 0) windows.Close(static_cast<std::size_t>(round) * 3);
    windows.Activate(static_cast<std::size_t>(round));
    windows.Sync();
    std::this_thread::sleep_for(5ms);
  }
  windows.Sync();

  // Once the windows stop changing, the list comes to match them.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (Listed(*desktop) != windows.Titles() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  stop = true;
  input.join();
  gui.join();
  EXPECT_EQ(Listed(*desktop), windows.Titles());
  EXPECT_GT(presses.load(), 10) << "the input thread ran alongside";

  // The active window follows its events as well.
  for (std::size_t i : {3u, 11u}) {
    const xcb_window_t active = windows.Activate(i);
    windows.Sync();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (desktop->QueryActiveWindow() != active && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(desktop->QueryActiveWindow(), active);
  }
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutManager, DesktopThreads, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Ewmh" : "NoManager"; });

}  // namespace
}  // namespace quarvel::platform
