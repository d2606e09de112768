// Deciding a press without carrying it out: the decision changes nothing, the consumed-key
// set is exactly what real presses consume, and the verdict reaches the input layer before
// anything is done.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "hook/engine/consume_query.h"
#include "hook/engine/key_decision.h"
#include "hook/engine/key_table.h"
#include "hook/engine/qvhook.h"
#include "platform/input/key_capture.h"
#include "platform/pm/messages.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/key_message.h"

namespace quarvel::testing {
namespace {

// Arrange and Restore copy EngineState with memcpy and the tests compare it with memcmp. Both need
// a plain block of bytes, so a member that owns memory, such as std::string, must not be added to
// it.
static_assert(std::is_trivially_copyable_v<engine::EngineState>,
              "the tests restore the engine's data byte for byte");
// The pointer types are compared exactly, so changing the signature on either side stops the build
// here rather than failing at a call.
static_assert(std::is_same_v<decltype(&HotKeyHookVerdict), platform::input::KeyDecideFunction>,
              "the host passes the export where the input layer wants its decide entry");

constexpr int kCodes = engine::kLastValidBinding + 2;  // every code, and one past the last

// A KeyTable entry carries the key in its high byte and the shift bits in its low three bits. An
// entry 0x0B06 would become KeyMessage(0x0B, DownFlags(0x06)). The index is not checked and must
// be below kKeyCount.
pm::QMSG PressOf(int keyIndex) {
  const engine::KeyCode code = engine::KeyTable[static_cast<std::size_t>(keyIndex)];
  return KeyMessage(static_cast<std::uint8_t>(code >> 8), DownFlags(code & 0x07));
}

// Session names that meet every rule of the search: found or not, in any case, empty or
// blank, a part of a title, a whole title.
const char* const kSessionNames[] = {"editor", "EDIT", "mail", "Calendar", "", "   ",
                                     "Shell",  "a",    "news - reader", "Editor - notes"};

// One situation to test against. Arrange runs the function on a cleared desktop and a freshly
// reset engine, and binds the keys only afterwards, so key bindings set in here are overwritten.
// The text names the state in failure messages.
struct State {
  const char* what;
  std::function<void(platform::SimDesktop&, engine::EngineState&)> arrange;
};

// Six windows cover the plain, minimized, maximized and invisible cases, and two titles start with
// "editor" in different case. The order of the Add calls is the order of the desktop's windows,
// and other states build on it.
void Usual(platform::SimDesktop& desktop, engine::EngineState& engine) {
  const pm::HWND shell = desktop.Add({.title = "Shell"});
  desktop.Add({.title = "Editor - notes"});
  desktop.Add({.title = "editor - draft", .state = pm::SWP_MINIMIZE});
  desktop.Add({.title = "Mail", .invisible = true});
  desktop.Add({.title = "News - reader", .state = pm::SWP_MAXIMIZE});
  desktop.Add({.title = "Desktop"});
  desktop.SetActive(shell);
  engine::DefinitionSet& defs = engine.definitions;
  // The ten names repeat over the slots, so slots 0 and 10 both get "editor". Slot 0 has a
  // matching window and slot 3, "Calendar", has none; the verdict test relies on both.
  for (int s = 0; s < engine::kSessionSlots; ++s) SetName(defs.sessname[s], kSessionNames[s % 10]);
  SetName(defs.togname[0], "editor");
  SetName(defs.togname[1], "mail");
  SetName(defs.togname[2], "news");
}

// Rules on top of the usual desktop.
State Also(const char* what, std::function<void(platform::SimDesktop&, engine::EngineState&)> more) {
  // The extra step is captured by value because the function outlives the call to Also. It runs
  // after Usual, so it can override what Usual set, for instance a ring name.
  return {what, [more](platform::SimDesktop& desktop, engine::EngineState& engine) {
            Usual(desktop, engine);
            more(desktop, engine);
          }};
}

// The list is built once and shared by the tests. The plain usual desktop must stay first, since
// the verdict test takes front() and expects its windows and names.
const std::vector<State>& States() {
  static const std::vector<State> states = {
      {"the usual desktop, loop and skiphide on", Usual},
      Also("loop off, skiphide off",
           [](auto&, auto& e) {
             e.definitions.loopflag = 0;
             e.definitions.skiphide = 0;
           }),
      Also("the active window is a ring program", [](auto& d, auto&) { d.SetActive(101); }),
      Also("the active window has no entry", [](auto& d, auto&) { d.SetActive(0xDEAD); }),
      Also("exact names and maximize on arrival",
           [](auto&, auto& e) {
             e.definitions.exacflag.fill(1);
             e.definitions.sessflag.fill(1);
           }),
      Also("a desktop that cannot maximize",
           [](auto& d, auto& e) {
             d.SetCanMaximize(false);
             e.definitions.sessflag.fill(1);
           }),
      Also("a ring with a gap and names still to trim",
           [](auto&, auto& e) {
             // Entry 0 keeps "editor", entry 1 is empty and entry 2 holds only blanks, so the next
             // real name is entry 3, which ends in characters other than the title's.
             SetName(e.definitions.togname[1], "");
             SetName(e.definitions.togname[2], "   ");
             SetName(e.definitions.togname[3], "mail__ ");
           }),
      Also("ring steps pass over minimized programs",
           [](auto&, auto& e) {
             e.definitions.skipflag = 1;
             SetName(e.definitions.togname[1], "draft");
           }),
      Also("a return title remembered",
           [](auto&, auto& e) { std::strcpy(e.ringReturnTitle, "SHELL"); }),
      Also("an empty ring in exact mode",
           [](auto&, auto& e) {
             // All names go, including the three from Usual, so no ring entry is left to match;
             // exact mode is then set for entry 0 alone.
             for (auto& name : e.definitions.togname) name.fill('\0');
             e.definitions.exacflag[0] = 1;
           }),
      {"no windows at all", [](auto&, auto& e) { SetName(e.definitions.sessname[0], "x"); }},
      Also("a switch list that fails", [](auto& d, auto&) { d.SetListFails(true); }),
      Also("300 more windows, a ring program last",
           [](auto& d, auto& e) {
             // With the six usual windows before them, the late program is the 307th window. A
             // search that handled only the start of a long list would miss it.
             for (int i = 0; i < 300; ++i) d.Add({.title = "Window " + std::to_string(i)});
             d.Add({.title = "Late program"});
             SetName(e.definitions.togname[3], "late");
           }),
  };
  return states;
}

// Fixture that lays out a state, keeps a snapshot of it and can return to it. Call Arrange before
// Restore, because Restore copies back whatever the last Arrange saved.
class Decision : public EngineTest {
 protected:
  // Lays the state out, with key index i bound to code i mod 45.
  void Arrange(const State& state) {
    // A test walks through several states with one desktop, so the two switches that a state may
    // turn are set back by hand before the next one is laid out.
    desktop_.Clear();
    desktop_.SetCanMaximize(true);
    desktop_.SetListFails(false);
    engine::ResetEngine();
    // The services and window handles are set after ResetEngine, so the reset cannot take them
    // away again, and before the state is arranged.
    engine::SetHookServices({&desktop_, &poster_, &lock_});
    HotSetHwnd(0x4242, 7, 9);
    state.arrange(desktop_, engine::Engine());
    // Index 0 gets code 0, index 44 gets code 44, which is one past the last valid code, and index
    // 45 starts again at 0. There are more keys than codes, so each code is bound to several keys.
    for (int i = 0; i < engine::kKeyCount; ++i) {
      Defs().defs[static_cast<std::size_t>(i)] = static_cast<engine::BindingCode>(i % kCodes);
    }
    // The snapshot comes after the bindings so that Restore brings them back too. Forget follows,
    // so anything recorded while arranging does not count as an action.
    std::memcpy(&saved_, &engine::Engine(), sizeof saved_);
    savedActive_ = desktop_.QueryActiveWindow();
    Forget();
  }
  // Only the engine's data and the active window are put back; the windows are not added again.
  // Forget comes last so that nothing recorded by setting the active window is left over.
  void Restore() {
    std::memcpy(&engine::Engine(), &saved_, sizeof saved_);
    desktop_.SetActive(savedActive_);
    Forget();
  }
  void Forget() {
    desktop_.ClearActions();
    poster_.posts.clear();
    lock_.count = 0;
  }
  // Covers the three services handed to the engine in Arrange: desktop actions, posted messages
  // and locking. A new service would have to be added here and in Forget.
  bool NothingDone() const { return desktop_.Actions().empty() && poster_.posts.empty() && lock_.count == 0; }

  // Raw copy of the engine taken at the end of Arrange. It is both the source for Restore and the
  // reference for the memcmp checks.
  engine::EngineState saved_;
  pm::HWND savedActive_ = 0;
};

// There is no Restore between codes, which is deliberate in effect: a decision that changed
// something would show at its own code and stay visible for the later ones.
TEST_F(Decision, DecidingChangesNeitherTheEngineNorTheDesktop) {
  for (const State& state : States()) {
    SCOPED_TRACE(state.what);
    Arrange(state);
    for (int code = 0; code < kCodes; ++code) {
      // The engine's data and its shared view are used directly here, so the test takes the engine
      // lock itself. The view is begun anew for each code, so no decision starts from what an
      // earlier one left in it.
      engine::EngineLockGuard guard(engine::EngineLock());
      engine::DesktopView& view = engine::EngineView();
      view.Begin(desktop_);
      engine::DecideBinding(static_cast<engine::BindingCode>(code), engine::Engine(), view);
      EXPECT_EQ(std::memcmp(&engine::Engine(), &saved_, sizeof saved_), 0) << "code " << code;
      EXPECT_TRUE(NothingDone()) << "code " << code;
      EXPECT_EQ(desktop_.QueryActiveWindow(), savedActive_) << "code " << code;
    }
  }
}

// Three answers must agree for each key: the entry from QueryConsumedKeys, WouldConsumeKey, and
// the result of a real press through HotKeyHook. The first is taken once for the arranged state,
// the other two key by key.
TEST_F(Decision, ConsumedSetIsWhatRealPressesConsume) {
  for (const State& state : States()) {
    SCOPED_TRACE(state.what);
    Arrange(state);
    std::array<engine::KeyCode, engine::kKeyCount> codes{};
    engine::QueryConsumedKeys(codes);
    EXPECT_EQ(std::memcmp(&engine::Engine(), &saved_, sizeof saved_), 0) << "the query changed the engine";
    EXPECT_TRUE(NothingDone()) << "the query acted";

    int consumedKeys = 0;
    for (int i = 0; i < engine::kKeyCount; ++i) {
      // The previous press was a real one and may have changed the active window or the engine.
      // The codes were computed for the arranged state, so each key must start from it again.
      Restore();
      bool asked = false;
      {
        // The inner scope gives the engine lock back before the press, so HotKeyHook runs without
        // the test holding it.
        engine::EngineLockGuard guard(engine::EngineLock());
        asked = engine::WouldConsumeKey(i);
      }
      pm::QMSG press = PressOf(i);
      const bool consumed = HotKeyHook(7, &press, 1) != pm::kFalse;
      const std::size_t at = static_cast<std::size_t>(i);
      EXPECT_EQ(codes[at] != 0, consumed) << "key index " << i << ", code " << i % kCodes;
      EXPECT_EQ(asked, consumed) << "key index " << i;
      // The entry is not just a flag: for a consumed key it must be that key's own code from
      // KeyTable, at the same index. Zero stands for a key that passes.
      if (codes[at] != 0) {
        EXPECT_EQ(codes[at], engine::KeyTable[at]);
      }
      if (!consumed) {
        EXPECT_TRUE(NothingDone()) << "a press that passes acted, key index " << i;
      }
      consumedKeys += consumed ? 1 : 0;
    }
    // Every state consumes some keys (the view, lock and shutdown keys at least), and no
    // state consumes every bound key.
    EXPECT_GT(consumedKeys, 0);
    EXPECT_LT(consumedKeys, engine::kKeyCount);
  }
}

// What the input layer sees at the moment of the verdict: nothing done yet.
struct VerdictSeen {
  // Counts the callbacks, so a missing verdict and a repeated one both show.
  int calls = 0;
  pm::BOOL consumed = pm::kFalse;
  std::size_t actions = 0, posts = 0;
  int locks = 0;
  // The three pointers are borrowed and must be set before the callback runs, because Record reads
  // through them without a check.
  const platform::SimDesktop* desktop = nullptr;
  const RecordingPoster* poster = nullptr;
  const RecordingLock* lock = nullptr;

  // A static member fits the plain function pointer, and self carries the object back in. The
  // counts are read during the callback, so work done before the verdict shows up as nonzero while
  // work done after it does not.
  static void Record(void* self, pm::BOOL consumed) {
    auto* seen = static_cast<VerdictSeen*>(self);
    ++seen->calls;
    seen->consumed = consumed;
    seen->actions = seen->desktop->Actions().size();
    seen->posts = seen->poster->posts.size();
    seen->locks = seen->lock->count;
  }
};

TEST_F(Decision, VerdictComesOnceAndBeforeTheAction) {
  Arrange(States().front());
  struct Case {
    const char* what;
    engine::BindingCode code;
    bool consumed;
  };
  // Both outcomes of a switch are here: slot 0 is "editor", which has windows, and slot 3 is
  // "Calendar", which no title contains, so its key passes.
  const Case cases[] = {
      {"nothing bound", engine::NOTHING, false},
      {"view", engine::HOTVIEW, true},
      {"lock", engine::LOCKUP, true},
      {"switch, running", engine::SessionBinding(0), true},
      {"switch, not running", engine::SessionBinding(3), false},
      {"ring step", engine::TOGFOR, true},
      {"minimize the ring", engine::TOGMIN, true},
      {"minimize all", engine::MINALL, true},
  };
  for (const Case& c : cases) {
    Restore();
    // One key is rebound for each case. This must follow Restore, which would otherwise put the
    // key's old binding back.
    Defs().defs[engine::kShowMainKeyIndex] = c.code;
    VerdictSeen seen{.desktop = &desktop_, .poster = &poster_, .lock = &lock_};
    pm::QMSG press = PressOf(engine::kShowMainKeyIndex);
    const pm::BOOL result = HotKeyHookVerdict(7, &press, 1, &VerdictSeen::Record, &seen);
    EXPECT_EQ(seen.calls, 1) << c.what;
    EXPECT_EQ(seen.consumed, result) << c.what;
    EXPECT_EQ(result != pm::kFalse, c.consumed) << c.what;
    EXPECT_EQ(seen.actions + seen.posts + static_cast<std::size_t>(seen.locks), 0u)
        << c.what << ": acted before the verdict";
    // The counts at the verdict were zero, so anything recorded now was done after it. Without
    // this check a hook that never acted would pass.
    if (c.consumed) {
      EXPECT_FALSE(NothingDone()) << c.what << ": nothing done after the verdict";
    }
  }

  // Messages the hook does not look at get their verdict too.
  VerdictSeen seen{.desktop = &desktop_, .poster = &poster_, .lock = &lock_};
  // A key release and a null message are both let through, and each must still report once, which
  // makes two calls on this fresh record. The last call passes no callback at all, which must be
  // accepted.
  pm::QMSG release = KeyMessage(0x0B, DownFlags(0x06) | pm::KC_KEYUP);
  EXPECT_EQ(HotKeyHookVerdict(7, &release, 1, &VerdictSeen::Record, &seen), pm::kFalse);
  EXPECT_EQ(HotKeyHookVerdict(7, nullptr, 1, &VerdictSeen::Record, &seen), pm::kFalse);
  EXPECT_EQ(seen.calls, 2);
  EXPECT_EQ(HotKeyHookVerdict(7, &release, 1, nullptr, nullptr), pm::kFalse) << "no verdict wanted";
}

// On a desktop without a maximized state the maximize functions let the key through, and
// a switch that would maximize only switches.
TEST_F(Decision, NothingIsConsumedForAMaximizeThatCannotHappen) {
  struct Case {
    engine::BindingCode code;
    bool consumed;
    std::vector<platform::SimAction::Kind> actions;
  };
  using K = platform::SimAction::Kind;
  // The listed actions are the whole sequence expected on the desktop, in order. For the switch to
  // slot 0 that is show and switch with no maximize step, although every session flag asks for
  // one.
  const Case cases[] = {
      {engine::TOGMAX, false, {}},
      {engine::MAXALL, false, {}},
      {engine::SessionBinding(0), true, {K::Show, K::Switch}},  // "editor", maximize on arrival
      {engine::TOGFOR, true, {K::Show, K::Switch}},
      {engine::RESALL, true, {K::Post, K::Post}},  // the minimized draft, the maximized News
  };
  Arrange(Also("cannot maximize", [](auto& d, auto& e) {
    d.SetCanMaximize(false);
    e.definitions.sessflag.fill(1);
  }));
  for (const Case& c : cases) {
    Restore();
    Defs().defs[engine::kShowMainKeyIndex] = c.code;
    pm::QMSG press = PressOf(engine::kShowMainKeyIndex);
    EXPECT_EQ(HotKeyHook(7, &press, 1) != pm::kFalse, c.consumed) << "code " << c.code;
    // Only the kinds are compared, not the windows they went to. Restore emptied the recorded
    // actions, so the list belongs to this press alone.
    std::vector<K> kinds;
    for (const platform::SimAction& action : desktop_.Actions()) kinds.push_back(action.kind);
    EXPECT_EQ(kinds, c.actions) << "code " << c.code;
  }
}

}  // namespace
}  // namespace quarvel::testing
