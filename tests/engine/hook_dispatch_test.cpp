/*
 * Sends built key messages through HotKeyHook and checks both its verdict (true consumes the key,
 * false lets it pass) and what it did. A key-down's scan code and modifiers form a key code, whose
 * index in the key table selects the binding in the definition set. The results are read from the
 * fixture's recorders: desktop actions, posts to the main window and lock requests. The main
 * window has to be registered through HotSetHwnd before a press whose post is checked against it,
 * so SetUp does that after the engine reset.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "hook/engine/qvhook.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/key_message.h"

namespace quarvel::testing {
namespace {

using engine::BindingCode;
using platform::SimAction;

constexpr pm::HWND kMainWindow = 0x4242;
// Index of key code 0x0B06 in the key table: scan code 0x0B in the high byte, Ctrl (0x02) plus
// Shift (0x04) in the low byte.
constexpr int kCtrlShiftZero = 339;
constexpr std::uint8_t kZeroScan = 0x0B;

class HookDispatch : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    EXPECT_EQ(HotSetHwnd(kMainWindow, 7, 9), 222);
  }
  pm::BOOL Press(std::uint8_t scan, unsigned mods, pm::USHORT vk = 0) {
    pm::QMSG message = KeyMessage(scan, DownFlags(mods), vk);
    return HotKeyHook(7, &message, 1);
  }
};

// No definition is set here, so the press meets the binding that the engine reset put on this key.
TEST_F(HookDispatch, BuiltInShowKeyPostsToTheMainWindowAndItsReleasePasses) {
  EXPECT_EQ(Press(kZeroScan, 0x06), pm::kTrue);
  ASSERT_EQ(poster_.posts.size(), 1u);
  EXPECT_EQ(poster_.posts[0], (PostedMessage{kMainWindow, pm::UM_SHOWMAIN, 0, 0}));

  pm::QMSG release = KeyMessage(kZeroScan, DownFlags(0x06) | pm::KC_KEYUP);
  EXPECT_EQ(HotKeyHook(7, &release, 1), pm::kFalse);
  EXPECT_EQ(poster_.posts.size(), 1u);
}

TEST_F(HookDispatch, MessagesThatAreNotKeyDownsPass) {
  // With every index bound, a message that passes was turned away before the lookup or has no
  // index; an unbound key cannot be the reason.
  Defs().defs.fill(engine::HOTVIEW);  // anything looked up would be consumed
  struct Case {
    const char* what;
    pm::QMSG message;
  };
  pm::QMSG mouse = KeyMessage(kZeroScan, DownFlags(0x06));
  // The key flags and scan code stay those of a bound key-down, so the message id alone must make
  // the hook pass it.
  mouse.msg = 0x0071;
  const Case cases[] = {
      {"mouse message", mouse},
      {"key release", KeyMessage(kZeroScan, DownFlags(0x06) | pm::KC_KEYUP)},
      {"Shift alone", KeyMessage(0x2A, DownFlags(0x04), pm::VK_SHIFT)},
      {"Alt alone", KeyMessage(0x38, DownFlags(0x01), pm::VK_ALT)},
      {"Caps Lock", KeyMessage(0x3A, DownFlags(0), pm::VK_CAPSLOCK)},
      {"Num Lock", KeyMessage(0x45, DownFlags(0), pm::VK_NUMLOCK)},
      {"left Ctrl alone", KeyMessage(0x1D, DownFlags(0x02), pm::VK_CTRL)},
      {"Alt+Shift, which the table never holds", KeyMessage(kZeroScan, DownFlags(0x05))},
      {"a scan code the table does not know", KeyMessage(0x7E, DownFlags(0))},
  };
  for (const Case& c : cases) {
    pm::QMSG copy = c.message;
    EXPECT_EQ(HotKeyHook(7, &copy, 1), pm::kFalse) << c.what;
    EXPECT_EQ(std::memcmp(&copy, &c.message, sizeof copy), 0) << c.what << " changed the message";
  }
  EXPECT_TRUE(poster_.posts.empty());
  EXPECT_EQ(desktop_.ListQueries(), 0);
}

// Scan code 0x5B is consumed even though its virtual key is Ctrl, while the left Ctrl above
// passes. Its own modifier bit is part of the code: 0x5B02 is index 245, with Alt 0x5B03 is index
// 87, with Shift 0x5B06 is index 320.
TEST_F(HookDispatch, RightCtrlIsAKeyOfItsOwn) {
  Defs().defs.fill(engine::NOTHING);
  struct Case {
    unsigned mods;
    int index;
  };
  for (const Case c : {Case{0x02, 245}, Case{0x03, 87}, Case{0x06, 320}}) {
    // Binding a single index per round means that a consumed press proves the lookup hit exactly
    // that index.
    Defs().defs.fill(engine::NOTHING);
    Defs().defs[c.index] = engine::SHUTDOWN;
    poster_.posts.clear();
    EXPECT_EQ(Press(0x5B, c.mods, pm::VK_CTRL), pm::kTrue) << "index " << c.index;
    ASSERT_EQ(poster_.posts.size(), 1u);
    EXPECT_EQ(poster_.posts[0].msg, pm::UM_SHUTDOWN);
  }
}

// Each function code on Ctrl+Shift+0, over a desktop of two windows.
TEST_F(HookDispatch, EveryBindingCodeHasItsAction) {
  struct Case {
    BindingCode code;
    pm::BOOL result;
    std::vector<SimAction> actions;
    std::vector<pm::ULONG> posts;
    int locks;
  };
  // The simulated desktop numbers its windows from 100 in the order they are added, and again from
  // 100 after Clear. Alpha must therefore be added before Desktop in the loop below.
  const pm::HWND a = 100, desk = 101;
  const auto post = [](pm::HWND w, pm::ULONG cmd) {
    return SimAction{SimAction::Post, w, pm::WM_SYSCOMMAND, cmd, 0};
  };
  const auto show = [](pm::HWND w) { return SimAction{SimAction::Show, w}; };
  const auto sw = [](pm::HWND w) { return SimAction{SimAction::Switch, w}; };
  // Actions are compared as whole lists, so their order counts: TOGMIN must post the minimize
  // before the hide, and MINALL must deal with both windows before it switches to the desktop.
  // Session slot 0 is code 12 and slot 31 is code 43, so 44 is the first code past the sessions
  // and has to pass, like 0xFFFF.
  const Case cases[] = {
      {engine::NOTHING, pm::kFalse, {}, {}, 0},
      {engine::HOTVIEW, pm::kTrue, {}, {pm::UM_SHOWMAIN}, 0},
      {engine::TOGFOR, pm::kTrue, {show(a), sw(a)}, {}, 0},
      {engine::TOGBACK, pm::kTrue, {show(a), sw(a)}, {}, 0},
      {engine::TOGMIN, pm::kTrue, {post(a, pm::SC_MINIMIZE), post(a, pm::SC_HIDE)}, {}, 0},
      {engine::TOGMAX, pm::kTrue, {post(a, pm::SC_MAXIMIZE)}, {}, 0},
      {engine::TOGRES, pm::kTrue, {}, {}, 0},  // a restored window is left alone
      {engine::MINALL, pm::kTrue,
       {post(a, pm::SC_MINIMIZE), post(a, pm::SC_HIDE), post(desk, pm::SC_MINIMIZE),
        post(desk, pm::SC_HIDE), show(desk), sw(desk)},
       {}, 0},
      {engine::MAXALL, pm::kTrue, {post(a, pm::SC_MAXIMIZE), post(desk, pm::SC_MAXIMIZE)}, {}, 0},
      {engine::RESALL, pm::kTrue, {}, {}, 0},
      {engine::LOCKUP, pm::kTrue, {}, {}, 1},
      {engine::SHUTDOWN, pm::kTrue, {}, {pm::UM_SHUTDOWN}, 0},
      {engine::SessionBinding(0), pm::kTrue, {show(a), sw(a)}, {}, 0},
      {44, pm::kFalse, {}, {}, 0},
      {0xFFFF, pm::kFalse, {}, {}, 0},
  };
  for (const Case& c : cases) {
    // Every case starts from a fresh engine, because a press can change stored names and other
    // state that a later press reads. Services and registration are set again after the reset, and
    // the actions and posts of the previous case are dropped.
    engine::ResetEngine();
    engine::SetHookServices({&desktop_, &poster_, &lock_});
    HotSetHwnd(kMainWindow, 7, 9);
    desktop_.Clear();
    desktop_.Add({.title = "Alpha"});
    desktop_.Add({.title = "Desktop"});
    desktop_.ClearActions();
    poster_.posts.clear();
    lock_.count = 0;
    Defs().defs[kCtrlShiftZero] = c.code;
    // The two spellings differ from each other and from the title "Alpha", so these cases also
    // need matching that ignores case.
    SetName(Defs().togname[0], "alpha");
    SetName(Defs().sessname[0], "ALPHA");

    EXPECT_EQ(Press(kZeroScan, 0x06), c.result) << "code " << c.code;
    EXPECT_EQ(desktop_.Actions(), c.actions) << "code " << c.code;
    std::vector<pm::ULONG> posted;
    for (const PostedMessage& p : poster_.posts) {
      EXPECT_EQ(p.hwnd, kMainWindow);
      posted.push_back(p.msg);
    }
    EXPECT_EQ(posted, c.posts) << "code " << c.code;
    EXPECT_EQ(lock_.count, c.locks) << "code " << c.code;
    if (c.locks > 0) {
      EXPECT_EQ(lock_.habs[0], 7u) << "the hook's own anchor block is passed";
    }
  }
}

// A session key uses its slot's name and its own flag entries: slot 5 is code 17, flags 6.
TEST_F(HookDispatch, SessionKeyUsesItsSlotAndPassesWhenTheProgramIsNotRunning) {
  desktop_.Add({.title = "Editor - notes.txt"});
  const pm::HWND target = desktop_.Add({.title = "Mail"});
  // Slot 0 has code 12, so code 17 is slot 5. The flag arrays are shifted by one against the
  // names, which is why sessname[5] goes with sessflag[6] and exacflag[6].
  Defs().defs[kCtrlShiftZero] = 17;
  SetName(Defs().sessname[5], "mail");
  Defs().sessflag[6] = 1;  // maximize on arrival
  Defs().exacflag[6] = 1;

  EXPECT_EQ(Press(kZeroScan, 0x06), pm::kTrue);
  const std::vector<SimAction> expected = {
      {SimAction::Show, target},
      {SimAction::Post, target, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE, 0},
      {SimAction::Switch, target}};
  EXPECT_EQ(desktop_.Actions(), expected);
  EXPECT_EQ(NameOf(Defs().sessname[5]), "MAIL");

  desktop_.ClearActions();
  // No window has this title, so the hook returns false and the key goes on to the program that
  // has the focus.
  SetName(Defs().sessname[5], "Calendar");
  EXPECT_EQ(Press(kZeroScan, 0x06), pm::kFalse);
  EXPECT_TRUE(desktop_.Actions().empty());
}

// Handles are stored as given, even 0 or all bits set. The post of the following press must go to
// the last registration, not to the one SetUp made.
TEST_F(HookDispatch, HotSetHwndAlwaysAnswers222AndReplacesTheRegistration) {
  EXPECT_EQ(HotSetHwnd(0, 0, 0), 222);
  EXPECT_EQ(HotSetHwnd(0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF), 222);
  EXPECT_EQ(engine::Engine().registration.mainWindow, 0xFFFFFFFFu);
  EXPECT_EQ(Press(kZeroScan, 0x06), pm::kTrue);
  EXPECT_EQ(poster_.posts.back().hwnd, 0xFFFFFFFFu);
}

TEST_F(HookDispatch, NullMessageIsPassed) { EXPECT_EQ(HotKeyHook(0, nullptr, 0), pm::kFalse); }

}  // namespace
}  // namespace quarvel::testing
