/*
 * Drives the toggle ring and the all-windows commands against the fixture's simulated desktop, and
 * checks the windows they pick and the actions they leave there. A test adds windows, puts names
 * into Defs().togname, makes a window active and then calls Step or Command. Both clear the
 * recorded actions first, so an expectation sees one call's work. The order of windows and of
 * names matters, since the expected lists are compared in sequence. Steps within a test build on
 * each other, because the active window and the return title carry over.
 */
#include "hook/engine/toggle_ring.h"

#include <gtest/gtest.h>

#include "platform/pm/messages.h"
#include "tests/engine/engine_fixture.h"

namespace quarvel::testing {
namespace {

using engine::RingDirection;
using engine::ToggleRingStep;
using platform::SimAction;

class ToggleRingTest : public EngineTest {
 protected:
  // Fills entries from 0 without a gap and leaves the later ones as they were; a test that needs a
  // gap calls SetName itself.
  void Ring(std::initializer_list<const char*> names) {
    int slot = 0;
    for (const char* name : names) SetName(Defs().togname[slot++], name);
  }
  // Steps the ring and follows the switch, as the window manager would.
  pm::HWND Step(RingDirection direction) {
    desktop_.ClearActions();
    // 0 stands both for a key let through and for a handled step without a switch, so tests that
    // must tell them apart call ToggleRingStep directly.
    if (ToggleRingStep(direction) != 1) return 0;
    for (const SimAction& action : desktop_.Actions()) {
      if (action.kind == SimAction::Switch) return action.hwnd;
    }
    return 0;
  }
  std::vector<SimAction> Command(int (*operation)(pm::ULONG), pm::ULONG command) {
    desktop_.ClearActions();
    // EXPECT rather than ASSERT, because a gtest ASSERT cannot be used in a function that returns
    // a value.
    EXPECT_EQ(operation(command), 1);
    return desktop_.Actions();
  }
};

TEST_F(ToggleRingTest, StepsWalkTheRingBothWays) {
  const pm::HWND a = desktop_.Add({.title = "Alpha"});
  const pm::HWND b = desktop_.Add({.title = "Beta"});
  const pm::HWND c = desktop_.Add({.title = "Gamma"});
  Ring({"alpha", "beta", "gamma"});
  desktop_.SetActive(a);
  EXPECT_EQ(Step(RingDirection::Forward), b);
  EXPECT_EQ(Step(RingDirection::Forward), c);
  EXPECT_EQ(Step(RingDirection::Forward), a);
  EXPECT_EQ(Step(RingDirection::Backward), c);
  EXPECT_EQ(Step(RingDirection::Backward), b);
  EXPECT_EQ(NameOf(Defs().togname[0]), "ALPHA") << "ring names are upper-cased in place";
  // Still empty, since every step started from a window of the ring.
  EXPECT_STREQ(engine::RingReturnTitle(), "");
}

TEST_F(ToggleRingTest, ProgramThatIsNotRunningIsPassedOver) {
  const pm::HWND a = desktop_.Add({.title = "Alpha"});
  const pm::HWND c = desktop_.Add({.title = "Gamma"});
  Ring({"ALPHA", "BETA", "GAMMA"});
  desktop_.SetActive(a);
  EXPECT_EQ(Step(RingDirection::Forward), c);
  EXPECT_EQ(Step(RingDirection::Backward), a) << "from Gamma, back over the missing Beta";
}

TEST_F(ToggleRingTest, StepFromOutsideTheRingRemembersWhereItCameFrom) {
  const pm::HWND other = desktop_.Add({.title = "Terminal"});
  const pm::HWND b = desktop_.Add({.title = "Beta"});
  const pm::HWND c = desktop_.Add({.title = "Gamma"});
  Ring({"ALPHA  __", "BETA", "GAMMA"});  // Alpha is not running

  // Backward from outside tries entry 0 first, then goes on from the top of the ring.
  desktop_.SetActive(other);
  EXPECT_EQ(Step(RingDirection::Backward), c);
  EXPECT_STREQ(engine::RingReturnTitle(), "TERMINAL");
  EXPECT_EQ(NameOf(Defs().togname[0]), "ALPHA") << "trimmed in place";

  // The step before went to Gamma, a ring window, so the start outside has to be set up again.
  desktop_.SetActive(other);
  EXPECT_EQ(Step(RingDirection::Forward), b) << "forward from outside: first running from entry 0";
}

TEST_F(ToggleRingTest, SkipMinimizedEndsInTheFallbackToEntryZero) {
  const pm::HWND a = desktop_.Add({.title = "Alpha", .state = pm::SWP_MINIMIZE});
  desktop_.Add({.title = "Beta", .state = pm::SWP_MINIMIZE});
  Ring({"ALPHA", "BETA"});
  Defs().skipflag = 1;
  // Both windows are minimized, so skipping leaves no candidate; entry 0 is then taken although it
  // is minimized itself.
  EXPECT_EQ(Step(RingDirection::Forward), a);
  EXPECT_EQ(Step(RingDirection::Backward), a);
}

TEST_F(ToggleRingTest, NothingRunningLetsTheKeyThrough) {
  desktop_.Add({.title = "Terminal"});
  Ring({"ALPHA", "BETA"});
  EXPECT_EQ(ToggleRingStep(RingDirection::Forward), 0);
  EXPECT_EQ(ToggleRingStep(RingDirection::Backward), 0);
  EXPECT_TRUE(desktop_.Actions().empty());
}

TEST_F(ToggleRingTest, FullRingNeverTakesEntry31AsTheForwardPosition) {
  // Adding 100 gives R100 to R131, all of one length, so no name is contained in another title.
  // With plain numbers R1 would also match R10.
  for (int i = 0; i < 32; ++i) SetName(Defs().togname[i], "R" + std::to_string(i + 100));
  std::vector<pm::HWND> windows;
  for (int i = 0; i < 32; ++i) windows.push_back(desktop_.Add({.title = "R" + std::to_string(i + 100)}));
  desktop_.SetActive(windows[31]);
  EXPECT_EQ(Step(RingDirection::Forward), windows[0]);
  // Entry 0 follows both as the wrap from 31 and as the first entry tried from outside, so only
  // the return title tells the two apart.
  EXPECT_STREQ(engine::RingReturnTitle(), "R131") << "counted as outside the ring";

  desktop_.SetActive(windows[31]);
  // Backward does know entry 31 as a position: it goes to 30, and the return title plays no part
  // in the choice.
  EXPECT_EQ(Step(RingDirection::Backward), windows[30]);
  desktop_.SetActive(windows[0]);
  EXPECT_EQ(Step(RingDirection::Backward), windows[31]);
  desktop_.SetActive(windows[30]);
  EXPECT_EQ(Step(RingDirection::Forward), windows[31]);
}

TEST_F(ToggleRingTest, EmptyRingMatchesEveryWindowInSubstringModeOnly) {
  const pm::HWND first = desktop_.Add({.title = "One"});
  const pm::HWND second = desktop_.Add({.title = "Two"});
  desktop_.SetActive(first);
  EXPECT_EQ(Step(RingDirection::Forward), second) << "loop mode: the window after the active one";
  Defs().loopflag = 0;
  EXPECT_EQ(Step(RingDirection::Backward), first) << "plain mode: the first window";
  // Compared exactly, the empty name equals neither title, so nothing matches and the key goes
  // through.
  Defs().exacflag[0] = 1;
  EXPECT_EQ(ToggleRingStep(RingDirection::Forward), 0);
}

TEST_F(ToggleRingTest, GapInTheRingIsSeenOnlyByTheBackwardStep) {
  const pm::HWND other = desktop_.Add({.title = "Other"});
  const pm::HWND a = desktop_.Add({.title = "Alpha"});
  const pm::HWND c = desktop_.Add({.title = "Gamma"});
  // Entry 1 stays empty between the two names; Ring would have put Gamma there.
  SetName(Defs().togname[0], "ALPHA");
  SetName(Defs().togname[2], "GAMMA");
  Defs().loopflag = 0;
  desktop_.SetActive(a);
  EXPECT_EQ(Step(RingDirection::Forward), a) << "forward sees only entry 0";
  EXPECT_EQ(Step(RingDirection::Backward), c) << "backward wraps to entry 2";
  EXPECT_EQ(Command(engine::ToggleRingCommand, pm::SC_MAXIMIZE),
            (std::vector<SimAction>{{SimAction::Post, a, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE, 0}}))
      << "commands stop at the gap";

  // With Gamma gone, the way down from entry 2 passes the empty entry 1, which matches
  // every window: the first of the list.
  desktop_.Clear();
  // The old handles are given again so that other and a still name these windows. Other is added
  // first because the empty entry takes the head of the list.
  desktop_.Add({.title = "Other", .hwnd = other});
  desktop_.Add({.title = "Alpha", .hwnd = a});
  desktop_.SetActive(a);
  EXPECT_EQ(Step(RingDirection::Backward), other);
}

TEST_F(ToggleRingTest, OneNameWithSeveralWindowsVisitsEachInTurn) {
  const pm::HWND x1 = desktop_.Add({.title = "Shell 1"});
  const pm::HWND x2 = desktop_.Add({.title = "Shell 2"});
  const pm::HWND x3 = desktop_.Add({.title = "Shell 3"});
  Ring({"SHELL"});
  desktop_.SetActive(x1);
  // All three titles contain the one name, so the step goes on in list order after the active
  // window and wraps from the third to the first.
  EXPECT_EQ(Step(RingDirection::Forward), x2);
  EXPECT_EQ(Step(RingDirection::Forward), x3);
  EXPECT_EQ(Step(RingDirection::Forward), x1);
}

TEST_F(ToggleRingTest, RingCommandsFollowTheSkipRule) {
  const pm::HWND a = desktop_.Add({.title = "Alpha", .state = pm::SWP_RESTORE});
  const pm::HWND b = desktop_.Add({.title = "Beta", .state = pm::SWP_MINIMIZE});
  const pm::HWND c = desktop_.Add({.title = "Alpha Beta", .state = pm::SWP_MAXIMIZE});
  desktop_.Add({.title = "Other"});
  Ring({"ALPHA", "BETA"});
  const auto post = [](pm::HWND w, pm::ULONG cmd) {
    return SimAction{SimAction::Post, w, pm::WM_SYSCOMMAND, cmd, 0};
  };
  // Names form the outer order and windows the inner: ALPHA gives a and c, BETA gives only c
  // because b is already minimized. Each minimize is followed by a hide.
  EXPECT_EQ(Command(engine::ToggleRingCommand, pm::SC_MINIMIZE),
            (std::vector<SimAction>{post(a, pm::SC_MINIMIZE), post(a, pm::SC_HIDE),
                                    post(c, pm::SC_MINIMIZE), post(c, pm::SC_HIDE),
                                    post(c, pm::SC_MINIMIZE), post(c, pm::SC_HIDE)}))
      << "a title matching two names gets the command twice; no return title yet";
  // Now c is left out as already maximized. This relies on the posts above being recorded only:
  // had they changed the states, c would count as minimized.
  EXPECT_EQ(Command(engine::ToggleRingCommand, pm::SC_MAXIMIZE),
            (std::vector<SimAction>{post(a, pm::SC_MAXIMIZE), post(b, pm::SC_MAXIMIZE)}));
  // Here a is skipped as already restored; ALPHA gives c, then BETA gives b and c in list order.
  EXPECT_EQ(Command(engine::ToggleRingCommand, pm::SC_RESTORE),
            (std::vector<SimAction>{post(c, pm::SC_RESTORE), post(b, pm::SC_RESTORE),
                                    post(c, pm::SC_RESTORE)}));
}

TEST_F(ToggleRingTest, RingCommandOverAnEmptyListOnlyTrimsTheNames) {
  Ring({"alpha  ", "Beta_"});
  EXPECT_EQ(Command(engine::ToggleRingCommand, pm::SC_MAXIMIZE), std::vector<SimAction>{});
  // Trimmed but still in lower case: unlike a step, the command does not upper-case the names.
  EXPECT_EQ(NameOf(Defs().togname[0]), "alpha");
  EXPECT_EQ(NameOf(Defs().togname[1]), "Beta");
}

TEST_F(ToggleRingTest, TogMinReturnsToTheWindowOutsideTheRing) {
  const pm::HWND a = desktop_.Add({.title = "Alpha"});
  const pm::HWND term = desktop_.Add({.title = "Terminal"});
  Ring({"ALPHA"});
  desktop_.SetActive(term);
  // This step has to come first, as it stores the title of the window outside the ring that the
  // minimize command goes back to.
  EXPECT_EQ(Step(RingDirection::Forward), a);
  const std::vector<SimAction> expected = {
      {SimAction::Post, a, pm::WM_SYSCOMMAND, pm::SC_MINIMIZE, 0},
      {SimAction::Post, a, pm::WM_SYSCOMMAND, pm::SC_HIDE, 0},
      {SimAction::Show, term},
      {SimAction::Switch, term}};
  EXPECT_EQ(Command(engine::ToggleRingCommand, pm::SC_MINIMIZE), expected);
}

TEST_F(ToggleRingTest, AllWindowsCommandsTouchEveryEntry) {
  const pm::HWND a = desktop_.Add({.title = "Alpha", .invisible = true});
  const pm::HWND b = desktop_.Add({.title = "Beta", .state = pm::SWP_MINIMIZE});
  const pm::HWND d = desktop_.Add({.title = "Desktop", .state = pm::SWP_MAXIMIZE});
  const auto post = [](pm::HWND w, pm::ULONG cmd) {
    return SimAction{SimAction::Post, w, pm::WM_SYSCOMMAND, cmd, 0};
  };
  // The ring is not consulted and the invisible window is included; b is skipped as already
  // minimized. Desktop is minimized like the others, then shown and switched to at the end.
  EXPECT_EQ(Command(engine::AllWindowsCommand, pm::SC_MINIMIZE),
            (std::vector<SimAction>{post(a, pm::SC_MINIMIZE), post(a, pm::SC_HIDE),
                                    post(d, pm::SC_MINIMIZE), post(d, pm::SC_HIDE),
                                    {SimAction::Show, d}, {SimAction::Switch, d}}));
  EXPECT_EQ(Command(engine::AllWindowsCommand, pm::SC_MAXIMIZE),
            (std::vector<SimAction>{post(a, pm::SC_MAXIMIZE), post(b, pm::SC_MAXIMIZE)}));
  // Only windows in another state are restored: b from minimized and d from maximized, while a has
  // no state set and gets nothing.
  EXPECT_EQ(Command(engine::AllWindowsCommand, pm::SC_RESTORE),
            (std::vector<SimAction>{post(b, pm::SC_RESTORE), post(d, pm::SC_RESTORE)}));

  desktop_.Clear();
  // With no windows the command still reports 1, which Command checks, and posts nothing.
  EXPECT_EQ(Command(engine::AllWindowsCommand, pm::SC_MAXIMIZE), std::vector<SimAction>{});
}

}  // namespace
}  // namespace quarvel::testing
