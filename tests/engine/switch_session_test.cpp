/*
 * Tests the name helpers first, then SwitchSession, which looks for a window by name, shows it,
 * sends it a command and switches to it. The Switch helper stores the name and returns the result,
 * 1 for a window found and 0 for none; SwitchedTo then reads the chosen window from the recorded
 * actions. The choice also depends on engine state: loopflag selects cycling or plain first-match
 * search, and skiphide decides whether invisible entries count. Both are on after the fixture's
 * reset, so the tests turn them off where they need to.
 */
#include "hook/engine/switch_session.h"

#include <gtest/gtest.h>

#include "hook/engine/names.h"
#include "platform/pm/messages.h"
#include "tests/engine/engine_fixture.h"

namespace quarvel::testing {
namespace {

using engine::SwitchSession;
using platform::SimAction;
using platform::SimWindow;

// The backquote and the brace are the ASCII neighbours of 'a' and 'z', so a range that is off by
// one would change them. The bytes 0xe4 and 0xfc must come through untouched.
TEST(Names, UpperNameFoldsOnlyAsciiLetters) {
  char text[] = "abz{`AZ@ \xe4\xfc-x";
  engine::UpperName(text);
  EXPECT_STREQ(text, "ABZ{`AZ@ \xe4\xfc-X");
}

TEST(Names, TrimNameRemovesTrailingBlanksControlsAndUnderscores) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Trimming works back from the end and stops at the first character to keep, so the underscore
  // inside "A_B" and the leading blanks of "  x" survive. Bytes such as 0xff are negative where
  // char is signed; a signed comparison with the blank would wrongly cut them as controls.
  const Case cases[] = {{"EDIT  ", "EDIT"},         {"EDIT_ \t_\x01", "EDIT"},
                        {"A_B", "A_B"},             {"  x  ", "  x"},
                        {"___   ", ""},             {"", ""},
                        {"NAME\xff", "NAME\xff"},   {"NAME\xa0 ", "NAME\xa0"}};
  for (const Case& c : cases) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s", c.in);
    engine::TrimName(buffer);
    EXPECT_STREQ(buffer, c.out) << "from \"" << c.in << "\"";
  }
}

TEST(Names, MatchTestBySubstringOrWholeTitle) {
  struct Case {
    const char* title;
    const char* name;
    bool exact;
    bool matches;
  };
  // An empty name is a substring of every title, but in exact mode it equals the empty title
  // alone.
  const Case cases[] = {
      {"EDITOR", "EDIT", false, true}, {"MYEDIT", "EDIT", false, true},
      {"CREDIT", "EDIT", false, true}, {"EDI", "EDIT", false, false},
      {"EDIT", "EDIT", true, true},    {"EDITOR", "EDIT", true, false},
      {"ANY", "", false, true},        {"ANY", "", true, false},
      {"", "", true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::NameMatches(c.title, c.name, c.exact), c.matches)
        << c.title << " / " << c.name << (c.exact ? " exact" : "");
  }
}

class SwitchSessionTest : public EngineTest {
 protected:
  // The two flags come in the opposite order to SwitchSession's own, exact first here and last
  // there. The name is written anew for each call because SwitchSession changes the buffer it is
  // given.
  int Switch(const std::string& text, bool exact = false, bool skipMinimized = false,
             pm::ULONG message = pm::WM_NULL, pm::ULONG command = 0) {
    SetName(name_, text);
    return SwitchSession(name_.data(), message, command, skipMinimized, exact);
  }
  // The window the latest call switched to, 0 when none.
  pm::HWND SwitchedTo() const {
    // Actions pile up over several calls, so the search runs from the newest back. After a call
    // that found nothing this still gives the switch of an earlier call, so check the result of
    // Switch first.
    for (auto it = desktop_.Actions().rbegin(); it != desktop_.Actions().rend(); ++it) {
      if (it->kind == SimAction::Switch) return it->hwnd;
    }
    return 0;
  }
  engine::NameField name_{};
};

TEST_F(SwitchSessionTest, EmptyOrFailedListFindsNothing) {
  // With no windows listed, even the empty name, which would match any title, finds nothing.
  EXPECT_EQ(Switch(""), 0);
  desktop_.Add({.title = "Editor"});
  desktop_.SetListFails(true);
  EXPECT_EQ(Switch("EDIT"), 0);
  EXPECT_TRUE(desktop_.Actions().empty());
}

TEST_F(SwitchSessionTest, ChosenWindowIsShownSentTheCommandAndSwitchedTo) {
  desktop_.Add({.title = "Mail"});
  const pm::HWND editor = desktop_.Add({.title = "my Editor"});
  EXPECT_EQ(Switch("editor", false, false, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE), 1);
  const std::vector<SimAction> expected = {
      {SimAction::Show, editor},
      {SimAction::Post, editor, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE, 0},
      {SimAction::Switch, editor}};
  EXPECT_EQ(desktop_.Actions(), expected);
  EXPECT_EQ(NameOf(name_), "EDITOR") << "the name is upper-cased in place";
}

TEST_F(SwitchSessionTest, PlainModeTakesTheFirstQualifyingEntry) {
  Defs().loopflag = 0;
  const pm::HWND first = desktop_.Add({.title = "EDITOR 1"});
  desktop_.Add({.title = "EDITOR 2"});
  for (int press = 0; press < 3; ++press) {
    ASSERT_EQ(Switch("EDITOR"), 1);
    EXPECT_EQ(SwitchedTo(), first) << "press " << press << ", even when it is active";
  }
  // Exact mode passes over "EDITOR 1" and takes the second window added, whose handle is 101
  // because numbering starts at 100.
  EXPECT_EQ(Switch("EDITOR 2", true), 1);
  EXPECT_EQ(SwitchedTo(), 101u);
  EXPECT_EQ(Switch("editor", true), 0) << "exact mode wants the whole title";
}

TEST_F(SwitchSessionTest, EmptyNameAndOverlongNames) {
  Defs().loopflag = 0;
  const pm::HWND first = desktop_.Add({.title = "One"});
  desktop_.Add({.title = std::string(63, 'X')});
  EXPECT_EQ(Switch(""), 1);
  EXPECT_EQ(SwitchedTo(), first);
  EXPECT_EQ(Switch("", true), 0);
  EXPECT_EQ(Switch(std::string(63, 'x'), true), 1);
  // The name field holds all 64 characters. If the comparison cut the name to 63, it would wrongly
  // match the title of 63 X's added above.
  EXPECT_EQ(Switch(std::string(64, 'X'), true), 0) << "no title holds 64 characters";
}

// Windows A1, A2, A3 of one name, in list order: each press goes on to the next.
TEST_F(SwitchSessionTest, LoopModeCyclesThroughWindowsOfTheSameName) {
  const pm::HWND a1 = desktop_.Add({.title = "A"});
  const pm::HWND a2 = desktop_.Add({.title = "A"});
  const pm::HWND a3 = desktop_.Add({.title = "A"});
  struct Case {
    pm::HWND active, expected;
  };
  // From a2 the next match is a3; from a3 nothing follows, so the search wraps to a1; from a1 it
  // goes to a2. With no active window there is nothing to cycle from, and the first match is
  // taken.
  for (const Case c : {Case{a2, a3}, Case{a3, a1}, Case{a1, a2}, Case{0, a1}}) {
    desktop_.SetActive(c.active);
    ASSERT_EQ(Switch("a"), 1);
    EXPECT_EQ(SwitchedTo(), c.expected) << "active " << c.active;
  }
}

// No match follows the active window, so the wrap-around comes back to it. The call still counts
// as a success and sends the command again.
TEST_F(SwitchSessionTest, LoopModeWithOnlyTheActiveWindowMatchingShowsItAgain) {
  desktop_.Add({.title = "Mail"});
  const pm::HWND editor = desktop_.Add({.title = "Editor"});
  desktop_.SetActive(editor);
  ASSERT_EQ(Switch("EDITOR", false, false, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE), 1);
  const std::vector<SimAction> expected = {
      {SimAction::Show, editor},
      {SimAction::Post, editor, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE, 0},
      {SimAction::Switch, editor}};
  EXPECT_EQ(desktop_.Actions(), expected);
}

TEST_F(SwitchSessionTest, HiddenEntriesAreBypassedButTheWrapAroundTakesThem) {
  const pm::HWND a1 = desktop_.Add({.title = "A", .invisible = true});
  desktop_.Add({.title = "A"});
  const pm::HWND a3 = desktop_.Add({.title = "A"});
  // With the last window active, no later entry can match and the wrap-around must decide.
  desktop_.SetActive(a3);
  ASSERT_EQ(Switch("A"), 1);
  EXPECT_EQ(SwitchedTo(), a1) << "the fallback applies no test";

  Defs().loopflag = 0;
  ASSERT_EQ(Switch("A"), 1);
  EXPECT_EQ(SwitchedTo(), 101u) << "plain mode passes over the invisible entry";

  Defs().skiphide = 0;
  ASSERT_EQ(Switch("A"), 1);
  EXPECT_EQ(SwitchedTo(), a1) << "without skiphide, invisible entries count";
}

// The only matching entry may not be jumped to, and plain mode has no fallback that would take it
// anyway.
TEST_F(SwitchSessionTest, NotJumpableLastEntryIsNeverChosen) {
  Defs().loopflag = 0;
  desktop_.Add({.title = "Other"});
  desktop_.Add({.title = "Target", .notJumpable = true});
  EXPECT_EQ(Switch("TARGET"), 0);
  EXPECT_TRUE(desktop_.Actions().empty());
}

TEST_F(SwitchSessionTest, SkipMinimizedPassesOverMinimizedAndHiddenWindows) {
  const pm::HWND a1 = desktop_.Add({.title = "A", .state = pm::SWP_MINIMIZE});
  const pm::HWND a2 = desktop_.Add({.title = "A", .state = pm::SWP_HIDE});
  Defs().loopflag = 0;
  EXPECT_EQ(Switch("A", false, true), 0) << "plain mode: nothing qualifies";
  EXPECT_EQ(Switch("A", false, false), 1);
  EXPECT_EQ(SwitchedTo(), a1);

  Defs().loopflag = 1;
  // The active a2 matches but has nothing after it, so the fallback returns a1 although it is
  // minimized. The same list gave 0 in plain mode above.
  desktop_.SetActive(a2);
  EXPECT_EQ(Switch("A", false, true), 1) << "cycle mode falls back to the first match";
  EXPECT_EQ(SwitchedTo(), a1);
}

TEST_F(SwitchSessionTest, EntriesPastThe256thAreSearched) {
  // The fillers take up the first 256 entries, so "Late" is the 257th. "FILLER 255" is the 256th,
  // which checks the last entry before that boundary too.
  for (int i = 0; i < 256; ++i) desktop_.Add({.title = "filler " + std::to_string(i)});
  const pm::HWND late = desktop_.Add({.title = "Late"});
  EXPECT_EQ(Switch("LATE"), 1);
  EXPECT_EQ(SwitchedTo(), late);
  EXPECT_EQ(Switch("FILLER 255"), 1);
}

TEST_F(SwitchSessionTest, ActiveWindowWithoutAnEntryCountsAsAnEmptyTitle) {
  const pm::HWND a1 = desktop_.Add({.title = "A"});
  desktop_.Add({.title = "B"});
  desktop_.SetActive(0xDEAD);
  ASSERT_EQ(Switch("A"), 1);
  EXPECT_EQ(SwitchedTo(), a1);
  // The previous call made a1 active. Without this line the empty name would match a1's title and
  // cycle on to "B" instead of testing the missing entry.
  desktop_.SetActive(0xDEAD);
  ASSERT_EQ(Switch(""), 1) << "an empty name matches the empty active title: cycle mode";
  EXPECT_EQ(SwitchedTo(), a1) << "the active window was never passed, so the first match";
}

}  // namespace
}  // namespace quarvel::testing
