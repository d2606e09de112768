/*
 * Checks that asking the engine what a key press would do gives the same answer as the press
 * itself, and that asking has no side effects. A table of cases is set up one by one on a fake
 * desktop, asked about with WouldConsumeKey and then really pressed with DispatchKey. Two further
 * tests cover the queries over all keys at once, for the consumed key codes and for the switch
 * targets. The question has to come before the press, because the press may act on windows and
 * change the engine's state.
 */
#include "hook/engine/consume_query.h"

#include <gtest/gtest.h>

#include <cstring>

#include "hook/engine/hook_dispatch.h"
#include "hook/engine/key_table.h"
#include "hook/engine/toggle_ring.h"
#include "platform/pm/messages.h"
#include "tests/engine/engine_fixture.h"

namespace quarvel::testing {
namespace {

constexpr int kKey = 10;  // any key index will do

struct Case {
  const char* what;
  engine::BindingCode code;
  // Null leaves the slot's name as ResetEngine set it.
  const char* sessionName;  // slot 0
  bool exact;
  // The entries not given are null, and Arrange passes over them.
  const char* ring[3];
  bool skipflag;
  bool minimizedEditor;
  // The answer expected from the question and from the press alike.
  bool consumed;
};

// The question and the press must agree on every rule: the session search in both
// modes, a ring with and without running programs, the minimized-skip of the ring, and
// the functions that always consume.
const Case kCases[] = {
    {"switch, substring found", engine::kFirstSessionBinding, "edit", false, {}, false, false, true},
    {"switch, not running", engine::kFirstSessionBinding, "mail", false, {}, false, false, false},
    {"switch, exact needs the whole title", engine::kFirstSessionBinding, "edit", true, {}, false,
     false, false},
    {"switch, exact whole title", engine::kFirstSessionBinding, "editor", true, {}, false, false,
     true},
    {"ring step, one running", engine::TOGFOR, nullptr, false, {"mail", "editor"}, false, false,
     true},
    {"ring step, none running", engine::TOGBACK, nullptr, false, {"mail", "news"}, false, false,
     false},
    {"ring step, skipped when minimized, found by the fallback", engine::TOGFOR, nullptr, false,
     {"editor"}, true, true, true},
    {"view", engine::HOTVIEW, nullptr, false, {}, false, false, true},
    {"lock", engine::LOCKUP, nullptr, false, {}, false, false, true},
    {"minimize all", engine::MINALL, nullptr, false, {}, false, false, true},
    {"nothing", engine::NOTHING, nullptr, false, {}, false, false, false},
};

class ConsumeQueryTest : public EngineTest {
 protected:
  // All cases run in one test on one fixture, so the windows, recorded actions, posts and lock
  // count of the case before are cleared here. The definitions are filled in after ResetEngine, so
  // that each case builds on the same starting state.
  void Arrange(const Case& c) {
    desktop_.Clear();
    desktop_.ClearActions();
    poster_.posts.clear();
    lock_.count = 0;
    const pm::HWND shell = desktop_.Add({.title = "Shell"});
    desktop_.Add({.title = "Editor", .state = c.minimizedEditor ? pm::SWP_MINIMIZE : pm::SWP_RESTORE});
    // The shell is active, not the editor, so a case that finds the editor has a real switch to
    // make.
    desktop_.SetActive(shell);
    engine::ResetEngine();
    engine::SetHookServices({&desktop_, &poster_, &lock_});
    Defs().defs[kKey] = c.code;
    if (c.sessionName != nullptr) SetName(Defs().sessname[0], c.sessionName);
    // Element 1 holds the exact flag of slot 0, the slot these cases bind.
    Defs().exacflag[1] = c.exact ? 1 : 0;
    for (int i = 0; i < 3; ++i) {
      if (c.ring[i] != nullptr) SetName(Defs().togname[i], c.ring[i]);
    }
    Defs().skipflag = c.skipflag ? 1 : 0;
  }
};

TEST_F(ConsumeQueryTest, AgreesWithThePressAndChangesNothing) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    Arrange(c);
    // A full copy, compared byte by byte below, so that even a changed byte behind a name's
    // terminator would show.
    const engine::DefinitionSet before = Defs();
    bool asked = false;
    {
      // The caller holds the engine lock for WouldConsumeKey. The block gives it back before the
      // guard for the press takes it again.
      engine::EngineLockGuard guard(engine::EngineLock());
      asked = engine::WouldConsumeKey(kKey);
    }
    EXPECT_EQ(asked, c.consumed);
    EXPECT_TRUE(desktop_.Actions().empty()) << "the question acted on a window";
    EXPECT_TRUE(poster_.posts.empty()) << "the question posted to the main window";
    EXPECT_EQ(lock_.count, 0);
    EXPECT_EQ(std::memcmp(&Defs(), &before, sizeof before), 0) << "names were trimmed or upper-cased";
    EXPECT_STREQ(engine::RingReturnTitle(), "") << "the ring remembered a title";
    EXPECT_EQ(engine::Engine().services.desktop, &desktop_) << "the services are back";

    engine::EngineLockGuard guard(engine::EngineLock());
    EXPECT_EQ(engine::DispatchKey(0, kKey) != 0, c.consumed) << "the press itself differs";
  }
}

TEST_F(ConsumeQueryTest, ListsExactlyTheKeysThatWouldBeConsumed) {
  desktop_.Add({.title = "Editor"});
  Defs().defs.fill(engine::NOTHING);
  Defs().defs[3] = engine::kFirstSessionBinding;      // slot 0: running
  Defs().defs[4] = engine::kFirstSessionBinding + 1;  // slot 1: not running
  Defs().defs[5] = engine::HOTVIEW;
  SetName(Defs().sessname[0], "edit");
  SetName(Defs().sessname[1], "mail");
  std::array<engine::KeyCode, engine::kKeyCount> codes{};
  engine::QueryConsumedKeys(codes);
  for (int i = 0; i < engine::kKeyCount; ++i) {
    const bool wanted = i == 3 || i == 5;
    // Each key keeps its own place in the result: a consumed key has its code from KeyTable there,
    // and the others have 0.
    EXPECT_EQ(codes[static_cast<std::size_t>(i)], wanted ? engine::KeyTable[static_cast<std::size_t>(i)] : 0)
        << "key index " << i;
  }

  // The same key leaves the set when its window closes, and returns when it opens.
  desktop_.Clear();
  // The array still holds the codes of the first query, so the 0 expected for key 3 also shows
  // that old entries are overwritten.
  engine::QueryConsumedKeys(codes);
  EXPECT_EQ(codes[3], 0);
  desktop_.Add({.title = "Editor"});
  engine::QueryConsumedKeys(codes);
  EXPECT_EQ(codes[3], engine::KeyTable[3]);
}

TEST_F(ConsumeQueryTest, SwitchTargetsAreTheWindowsThePressesWouldSwitchTo) {
  desktop_.Add({.title = "Shell"});
  const pm::HWND editor = desktop_.Add({.title = "Editor"});
  const pm::HWND twins[] = {desktop_.Add({.title = "twin"}), desktop_.Add({.title = "twin"})};
  // The first twin is active, so the binding of slot 2 has to cycle on to the second one.
  desktop_.SetActive(twins[0]);
  Defs().defs.fill(engine::NOTHING);
  Defs().defs[3] = engine::kFirstSessionBinding;      // slot 0: the editor
  Defs().defs[4] = engine::kFirstSessionBinding + 1;  // slot 1: not running
  Defs().defs[5] = engine::kFirstSessionBinding + 2;  // slot 2: the twins, cycling
  Defs().defs[6] = engine::TOGFOR;                    // the ring: the editor
  Defs().defs[7] = engine::MINALL;                    // consumed, but not a switch
  Defs().defs[8] = engine::HOTVIEW;
  SetName(Defs().sessname[0], "edit");
  SetName(Defs().sessname[1], "mail");
  SetName(Defs().sessname[2], "twin");
  Defs().loopflag = 1;
  SetName(Defs().togname[0], "editor");
  std::array<pm::HSWITCH, engine::kKeyCount> targets{};
  // No expected target is 99 unless the fake hands out that handle, so an entry the query leaves
  // alone would not pass for the 0 of a key without a target.
  targets.fill(99);
  engine::QuerySwitchTargets(targets);
  const pm::HSWITCH editorSwitch = desktop_.QuerySwitchHandle(editor);
  const pm::HSWITCH secondTwin = desktop_.QuerySwitchHandle(twins[1]);
  for (int i = 0; i < engine::kKeyCount; ++i) {
    // Keys 3 and 6 reach the editor by different ways, a slot and the ring, and key 5 the second
    // twin. Key 4 has no running program, and keys 7 and 8 switch to no particular window, so they
    // give 0 like the unbound keys.
    const pm::HSWITCH wanted = i == 3 || i == 6 ? editorSwitch : i == 5 ? secondTwin : 0;
    EXPECT_EQ(targets[static_cast<std::size_t>(i)], wanted) << "key index " << i;
  }
  EXPECT_TRUE(desktop_.Actions().empty()) << "the question acted on a window";

  // The press itself goes where the target said.
  engine::EngineLockGuard guard(engine::EngineLock());
  // Key 5 is the one pressed because its target depends on which window is active; it shows that
  // the query left the cycle where it was.
  ASSERT_NE(engine::DispatchKey(0, 5), 0);
  EXPECT_EQ(desktop_.QueryActiveWindow(), twins[1]);
}

}  // namespace
}  // namespace quarvel::testing
