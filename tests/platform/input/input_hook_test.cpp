// The input hook on a private X server: the grabs follow the bound keys as soon as the
// host says they changed, the host may say so while holding the lock the input thread
// needs to read them, and keys pressed while the grabs change are all judged or passed on.
#include "platform/input/input_hook.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>

#include "hook/engine/key_table.h"
#include "platform/pm/messages.h"
#include "tests/support/private_x_server.h"

namespace quarvel::platform::input {
namespace {

using namespace std::chrono_literals;

constexpr std::uint16_t kF9 = 0x4300;  // scan code 0x43, no Alt, Ctrl or Shift
constexpr std::uint8_t kF9Keycode = 75;

std::atomic<int> f9Presses{0};

// Consumes F9, passes every other key on.
pm::BOOL CountF9(pm::HAB, pm::QMSG* message, pm::ULONG) {
  if (pm::Char4FromMp(message->mp1) != 0x43) return pm::kFalse;
  const bool release = (pm::Short1FromMp(message->mp1) & pm::KC_KEYUP) != 0;
  if (!release) ++f9Presses;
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
    Press({}, kF9Keycode);
    free(xcb_get_input_focus_reply(presser_, xcb_get_input_focus(presser_), nullptr));
  }

  // Sends the presses and releases of a combination, modifiers first, without waiting.
  void Press(std::initializer_list<std::uint8_t> modifiers, std::uint8_t keycode) {
    auto fake = [this](std::uint8_t type, std::uint8_t code) {
      xcb_test_fake_input(presser_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    };
    for (std::uint8_t m : modifiers) fake(XCB_KEY_PRESS, m);
    fake(XCB_KEY_PRESS, keycode);
    fake(XCB_KEY_RELEASE, keycode);
    for (auto m = std::rbegin(modifiers); m != std::rend(modifiers); ++m) fake(XCB_KEY_RELEASE, *m);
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

TEST_F(InputHookOnX, ResyncsFromSeveralThreadsWhileTheBindingsChangeAllReturn) {
  std::thread flipper([this] {
    for (int i = 0; i < 300; ++i) {
      {
        std::lock_guard guard(bindingsLock_);
        bindings_[0] = i % 2 == 0 ? kF9 : 0;
      }
      hook_->DefinitionsChanged();
    }
  });
  std::vector<std::future<void>> callers;
  for (int t = 0; t < 3; ++t) {
    callers.push_back(std::async(std::launch::async, [this] {
      for (int i = 0; i < 40; ++i) hook_->Resync();
    }));
  }
  for (std::future<void>& caller : callers) {
    EXPECT_EQ(caller.wait_for(30s), std::future_status::ready) << "a Resync never returned";
  }
  flipper.join();
  {
    std::lock_guard guard(bindingsLock_);
    bindings_[0] = kF9;
  }
  hook_->Resync();
  EXPECT_TRUE(F9ReachesTheHook()) << "the grabs follow the last bindings";
}

// A window with the keyboard focus that reports the key presses it receives.
class FocusedWindow {
 public:
  explicit FocusedWindow(const std::string& display) {
    c_ = xcb_connect(display.c_str(), nullptr);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
    window_ = xcb_generate_id(c_);
    const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 100, 100, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
    xcb_map_window(c_, window_);
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
  }
  ~FocusedWindow() { xcb_disconnect(c_); }

  // (keycode, state) of each key press until `count` have come or `patience` has passed.
  std::vector<std::pair<int, int>> Presses(std::size_t count,
                                           std::chrono::milliseconds patience = 10s) {
    std::vector<std::pair<int, int>> presses;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (presses.size() < count && std::chrono::steady_clock::now() < deadline) {
      xcb_generic_event_t* event = xcb_poll_for_event(c_);
      if (event == nullptr) {
        std::this_thread::sleep_for(1ms);
        continue;
      }
      if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
        auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
        presses.push_back({key->detail, key->state});
      }
      free(event);
    }
    return presses;
  }

 private:
  xcb_connection_t* c_ = nullptr;
  xcb_window_t window_ = XCB_NONE;
};

TEST_F(InputHookOnX, KeysPressedWhileTheWholeTableIsGrabbedAreJudgedAndPassedOnInOrder) {
  constexpr std::uint8_t kA = 38, kControl = 37, kShift = 50, kAlt = 64;
  constexpr int kRounds = 20;
  {
    std::lock_guard guard(bindingsLock_);
    bindings_[0] = kF9;
  }
  hook_->Resync();
  FocusedWindow window(server_.display());

  // Every key of the table at once: the grabs go out batch by batch while the keys come.
  // F9 stays bound throughout and is consumed; Ctrl+Shift+A becomes bound and is passed
  // on by the hook; Alt+Shift+A is no key of the table at all.
  {
    std::lock_guard guard(bindingsLock_);
    for (int i = 0; i < engine::kKeyCount; ++i) {
      bindings_[static_cast<std::size_t>(i)] = engine::KeyTable[i];
    }
  }
  f9Presses = 0;
  hook_->DefinitionsChanged();
  for (int round = 0; round < kRounds; ++round) {
    Press({}, kF9Keycode);
    Press({kControl, kShift}, kA);
    Press({kAlt, kShift}, kA);
  }
  xcb_flush(presser_);
  hook_->Resync();

  // Each round: Ctrl, Shift, A, Alt, Shift, A (F9 must not come).
  const std::vector<std::pair<int, int>> presses = window.Presses(6 * kRounds);
  std::vector<std::pair<int, int>> letters;
  for (const auto& press : presses) {
    EXPECT_NE(press.first, kF9Keycode) << "a consumed F9 reached the window";
    if (press.first == kA) letters.push_back(press);
  }
  ASSERT_EQ(letters.size(), std::size_t{2 * kRounds});
  for (int round = 0; round < kRounds; ++round) {
    const auto r = static_cast<std::size_t>(round);
    EXPECT_EQ(letters[2 * r].second & 0x0D, 0x05) << "round " << round << ": Ctrl+Shift+A";
    EXPECT_EQ(letters[2 * r + 1].second & 0x0D, 0x09) << "round " << round << ": Alt+Shift+A";
  }
  EXPECT_EQ(f9Presses, kRounds);
}

}  // namespace
}  // namespace quarvel::platform::input

namespace quarvel::platform::input {
namespace {

// The engine's deciding entry as this test plays it: F9 is consumed; once the verdict is
// told, carrying the press out checks that the keyboard already runs again: a key pressed
// now reaches the focused window while the carrying out is still under way.
struct CarryingOut {
  std::string display;
  FocusedWindow* window = nullptr;
  std::atomic<int> thawed{0};
  std::atomic<int> frozen{0};
};
CarryingOut* carryingOut = nullptr;

pm::BOOL DecideF9(pm::HAB, pm::QMSG* message, pm::ULONG, KeyVerdictFunction verdict,
                  void* context) {
  constexpr std::uint8_t kQ = 24;  // bound to nothing
  const bool f9 = pm::Char4FromMp(message->mp1) == 0x43;
  const bool release = (pm::Short1FromMp(message->mp1) & pm::KC_KEYUP) != 0;
  verdict(context, f9 ? pm::kTrue : pm::kFalse);
  if (f9 && !release) {
    xcb_connection_t* c = xcb_connect(carryingOut->display.c_str(), nullptr);
    xcb_test_fake_input(c, XCB_KEY_PRESS, kQ, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_KEY_RELEASE, kQ, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    const auto presses = carryingOut->window->Presses(1, 3s);
    const bool arrived = presses.size() == 1 && presses[0].first == kQ;
    ++(arrived ? carryingOut->thawed : carryingOut->frozen);
  }
  return f9 ? pm::kTrue : pm::kFalse;
}

TEST_F(InputHookOnX, TheVerdictReachesTheServerBeforeThePressIsCarriedOut) {
  FocusedWindow window(server_.display());
  CarryingOut carrying{server_.display(), &window};
  carryingOut = &carrying;
  InputHookOptions options;
  options.display = server_.display().c_str();
  options.decide = &DecideF9;
  options.boundKeys = [](BoundKeys& keys) { keys[0] = kF9; };
  std::string error;
  std::unique_ptr<InputHook> deciding = InputHook::Start(std::move(options), &error);
  ASSERT_NE(deciding, nullptr) << error;

  for (int i = 0; i < 3; ++i) {
    Press({}, kF9Keycode);
    xcb_flush(presser_);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (carrying.thawed + carrying.frozen <= i && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(5ms);
    }
  }
  deciding.reset();
  carryingOut = nullptr;
  EXPECT_EQ(carrying.thawed, 3);
  EXPECT_EQ(carrying.frozen, 0) << "the keyboard stayed frozen while the press was carried out";
}

}  // namespace
}  // namespace quarvel::platform::input
