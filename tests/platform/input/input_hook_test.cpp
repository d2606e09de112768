// The input hook on a private X server: the grabs follow the bound keys as soon as the
// host says they changed, and the host may say so while holding the lock the input thread
// needs to read them.
#include "platform/input/input_hook.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "platform/pm/messages.h"
#include "tests/support/private_x_server.h"

namespace quarvel::platform::input {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kF9 = 0x4300;  // scan code 0x43, no Alt, Ctrl or Shift
constexpr std::uint8_t kF9Keycode = 75;

std::atomic<int> f9Presses{0};

pm::BOOL CountF9(pm::HAB, pm::QMSG* message, pm::ULONG) {
  const bool release = (pm::Short1FromMp(message->mp1) & pm::KC_KEYUP) != 0;
  if (!release && pm::Char4FromMp(message->mp1) == 0x43) ++f9Presses;
  return pm::kTrue;
}

class InputHookOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    f9Presses = 0;
    InputHookOptions options;
    options.display = server_.display().c_str();
    options.hook = &CountF9;
    options.boundKeys = [this](BoundKeys& keys) {
      std::lock_guard guard(bindingsLock_);
      keys = bindings_;
    };
    std::string error;
    hook_ = InputHook::Start(std::move(options), &error);
    ASSERT_NE(hook_, nullptr) << error;
    presser_ = xcb_connect(server_.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(presser_), 0);
  }
  void TearDown() override {
    hook_.reset();
    if (presser_ != nullptr) xcb_disconnect(presser_);
  }

  // Presses and releases F9 as the keyboard would, and waits until the server has it.
  void PressF9() {
    for (const std::uint8_t type : {std::uint8_t{XCB_KEY_PRESS}, std::uint8_t{XCB_KEY_RELEASE}}) {
      xcb_test_fake_input(presser_, type, kF9Keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }
    free(xcb_get_input_focus_reply(presser_, xcb_get_input_focus(presser_), nullptr));
  }

  // Whether the hook receives F9 within a few seconds of pressing it repeatedly.
  bool F9ReachesTheHook() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline) {
      PressF9();
      std::this_thread::sleep_for(20ms);
      if (f9Presses > 0) return true;
    }
    return false;
  }

  testing::PrivateXServer server_;
  std::mutex bindingsLock_;  // stands for the engine lock
  BoundKeys bindings_{};
  std::unique_ptr<InputHook> hook_;
  xcb_connection_t* presser_ = nullptr;
};

TEST_F(InputHookOnX, ANewBindingIsGrabbedOnNoticeWithoutWaitingForTheInputThread) {
  PressF9();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(f9Presses, 0) << "an unbound key is not grabbed";

  std::future<void> notice;
  {
    // The key definition dialog tells of a change while it holds the engine lock, which
    // the input thread needs to read the bound keys: the notice must not wait for it.
    std::lock_guard guard(bindingsLock_);
    bindings_[0] = kF9;
    notice = std::async(std::launch::async, [this] { hook_->DefinitionsChanged(); });
    ASSERT_EQ(notice.wait_for(10s), std::future_status::ready)
        << "the notice waits for the input thread";
  }
  EXPECT_TRUE(F9ReachesTheHook()) << "the key bound with a notice is not grabbed";
}

TEST_F(InputHookOnX, AfterResyncTheFirstPressIsCaptured) {
  {
    std::lock_guard guard(bindingsLock_);
    bindings_[0] = kF9;
  }
  hook_->Resync();
  PressF9();
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (f9Presses == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(f9Presses, 1);

  {
    std::lock_guard guard(bindingsLock_);
    bindings_[0] = 0;
  }
  hook_->Resync();
  f9Presses = 0;
  PressF9();
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(f9Presses, 0) << "a key whose binding was removed is still grabbed";
}

}  // namespace
}  // namespace quarvel::platform::input
