// Leaving the key definition dialog: OK with its check of the toggle ring, Cancel with its
// question and the full restore.
#include <thread>

#include "hook/engine/engine_state.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using namespace platform::win;

class KeyDialogCloseTest : public KeyDialogTest {
 protected:
  // Sends the command straight to the dialog as if a push button had caused it, without going
  // through the button's widget, then pumps before the test looks at the outcome.
  void Command(pm::USHORT command) {
    WinSendMsg(dialog_, pm::WM_COMMAND, pm::MpFrom2Short(command, pm::CMDSRC_PUSHBUTTON), 0);
    Pump();
  }
};

TEST_F(KeyDialogCloseTest, OkWithTwoEqualRingNamesStaysUntilOneIsChanged) {
  SetRing({"MAIL", "EDITOR", "MAIL"});
  // Key 0 is the one selected when the dialog opens. Binding it to a ring function enables the
  // ring's name field and list, which the test needs further down.
  Live().defs[0] = engine::TOGFOR;
  OpenKeyDialog();
  Click(pm::DID_OK);
  ASSERT_EQ(Boxes().size(), 1u);
  // Places in the message count from 1, so the equal entries 0 and 2 are reported as 1 and 3.
  EXPECT_EQ(Boxes()[0].text,
            "Toggle sessions have the same name: MAIL (1 and 3). Give each one a different name.")
      << "the message names the names that clash";
  EXPECT_EQ(Boxes()[0].caption, String(text::kCaption));
  EXPECT_EQ(Boxes()[0].style, pm::MB_OK | pm::MB_ICONHAND);
  EXPECT_FALSE(Dismissed());
  EXPECT_EQ(Ring(2), "MAIL") << "nothing is undone";
  Choose(control::kToggleList, 2);
  // The ring becomes MAIL, EDITOR, NEWS, with no two names equal, so the second OK goes through.
  Type(control::kToggleName, "news");
  Click(pm::DID_OK);
  pm::ULONG result = 0;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, pm::kTrue);
  EXPECT_EQ(State(), nullptr) << "the state block is gone with the dialog";
}

TEST_F(KeyDialogCloseTest, TheMessageNamesEveryNameThatClashesWithItsPlaces) {
  // NEWS is at indexes 0, 2 and 5, MAIL at 1 and 3. The empty entry at index 6 ends the check, so
  // only the WEB at index 4 is seen and it has no partner. Names are reported in the order of
  // their first place.
  SetRing({"NEWS", "MAIL", "NEWS", "MAIL", "WEB", "NEWS", "", "WEB"});
  OpenKeyDialog();
  Click(pm::DID_OK);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text,
            "Toggle sessions have the same name: NEWS (1, 3 and 6); MAIL (2 and 4). Give each one "
            "a different name.")
      << "WEB behind the empty entry is not checked";
}

TEST_F(KeyDialogCloseTest, NamesBehindAnEmptyEntryAreNotChecked) {
  SetRing({"MAIL", "", "MAIL"});
  OpenKeyDialog();
  Command(pm::DID_OK);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_TRUE(Dismissed());
}

TEST_F(KeyDialogCloseTest, OkWithTheToggleFieldEmptiedRemovesThatEntry) {
  SetRing({"A", "B", "C"});
  Live().defs[0] = engine::TOGRES;
  OpenKeyDialog();
  Choose(control::kToggleList, 1);
  // Blanks are trimmed away, so this counts as emptying the field. Entry 1 stays selected, and it
  // is OK itself that has to take it out and move C from index 2 to 1.
  Type(control::kToggleName, "   ");
  Command(pm::DID_OK);
  ASSERT_TRUE(Dismissed());
  EXPECT_EQ(Ring(0), "A");
  EXPECT_EQ(Ring(1), "C") << "the label text the field left in the entry is not kept";
  EXPECT_EQ(Ring(2), "");
}

TEST_F(KeyDialogCloseTest, OkThatRemovesAnEntryButFindsDuplicatesShowsTheRingAgain) {
  SetRing({"A", "B", "A"});
  Live().defs[0] = engine::TOGFOR;
  OpenKeyDialog();
  Choose(control::kToggleList, 1);
  Type(control::kToggleName, "");
  // Removing the emptied entry turns A, B, A into A, A. The duplicate check sees this shortened
  // ring and refuses, so the dialog stays open with a ring that differs from what its list last
  // showed.
  Command(pm::DID_OK);
  EXPECT_FALSE(Dismissed());
  EXPECT_EQ(Ring(1), "A");
  EXPECT_EQ(Item(control::kToggleList, 1), "A") << "the list shows the ring as it is now";
  Type(control::kToggleName, "Z");
  EXPECT_EQ(Ring(0), "A");
  EXPECT_EQ(Ring(1), "Z") << "the field edits the entry the list shows";
}

TEST_F(KeyDialogCloseTest, CancelWithoutEditsClosesWithoutAQuestion) {
  SetRing({"MAIL"});
  // This has to be a copy: Live() refers to the definitions that the dialog edits in place.
  const engine::DefinitionSet before = Live();
  OpenKeyDialog();
  Click(pm::DID_CANCEL);
  // A start value that is neither true nor false shows that the dialog really delivered a result.
  pm::ULONG result = 99;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, pm::kFalse);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_EQ(std::memcmp(&before, &Live(), sizeof before), 0);
}

TEST_F(KeyDialogCloseTest, CancelAfterEditsAsksAndNoKeepsTheEdits) {
  OpenKeyDialog();
  Choose(control::kFunctionList, engine::LOCKUP);
  // Sets the answer the next message box gets, and starts a new record so that Boxes() holds only
  // what Cancel brings up.
  platform::win::testing::StartRecording(pm::MBID_NO);
  Command(pm::DID_CANCEL);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_EQ(Boxes()[0].text, String(text::kDiscardQuestion));
  EXPECT_EQ(Boxes()[0].style, pm::MB_YESNO | pm::MB_ICONQUESTION);
  EXPECT_FALSE(Dismissed());
  EXPECT_EQ(Live().defs[0], engine::LOCKUP);
}

TEST_F(KeyDialogCloseTest, CancelWithYesPutsBackAllEightMembers) {
  SetName(Live().sessname[1], "EDITOR");
  SetRing({"A", "B"});
  const engine::DefinitionSet before = Live();
  OpenKeyDialog();
  Choose(control::kFunctionList, engine::SessionBinding(1));  // binds key 0 to slot 1
  Type(control::kSessionName, "mail");
  Click(control::kMaximize);
  Click(control::kExactMatch);
  // Moves key 0 from the slot to a ring function, because the ring's controls are disabled while a
  // session slot is bound. The edits to slot 1 made above stay in force.
  Choose(control::kFunctionList, engine::TOGFOR);
  Choose(control::kToggleList, 0);
  Type(control::kToggleName, "");
  // Leaving the emptied entry 0 is what removes it from the ring.
  Choose(control::kToggleList, 1);
  Click(control::kSkipMinimized);
  Click(control::kLoop);
  Click(control::kSkipHidden);
  // Guards the comparisons below, which would also pass if no edit had reached the live
  // definitions.
  ASSERT_NE(std::memcmp(&before, &Live(), sizeof before), 0);
  const int notices = notices_;
  WinSendMsg(dialog_, pm::WM_CLOSE, 0, 0);  // the window's close button
  ASSERT_EQ(Boxes().size(), 1u);
  ASSERT_TRUE(Dismissed());
  const engine::DefinitionSet& after = Live();
  // Compared member by member, so that a failure names the member that was not restored.
  EXPECT_EQ(after.defs, before.defs);
  EXPECT_EQ(after.sessname, before.sessname);
  EXPECT_EQ(after.sessflag, before.sessflag);
  EXPECT_EQ(after.exacflag, before.exacflag);
  EXPECT_EQ(after.togname, before.togname);
  EXPECT_EQ(after.skipflag, before.skipflag);
  EXPECT_EQ(after.loopflag, before.loopflag);
  EXPECT_EQ(after.skiphide, before.skiphide);
  EXPECT_GT(notices_, notices) << "the input layer lets the restored keys go again";
}

TEST_F(KeyDialogCloseTest, ADialogDestroyedWithoutOkOrCancelKeepsNoEdit) {
  Live().defs[0] = engine::HOTVIEW;
  OpenKeyDialog();
  Choose(control::kFunctionList, engine::LOCKUP);
  ASSERT_EQ(Live().defs[0], engine::LOCKUP) << "the edit is in force while the dialog is open";
  const int notices = notices_;
  WinDestroyWindow(dialog_);  // as when the program ends with the dialog open
  EXPECT_TRUE(Boxes().empty()) << "nobody is asked";
  EXPECT_EQ(Live().defs[0], engine::HOTVIEW);
  EXPECT_GT(notices_, notices) << "the input layer follows the definitions put back";
}

TEST_F(KeyDialogCloseTest, AMessageBoxWaitsWithoutTheEngineLock) {
  OpenKeyDialog();
  Choose(control::kFunctionList, engine::LOCKUP);
  // Starts as false, so the test also fails if the observer is never called.
  bool lockFree = false;
  platform::win::testing::SetMessageBoxObserver([&] {
    // The question must come from a second thread: try_lock on a mutex the calling thread already
    // holds would succeed if it is recursive and is undefined if it is not.
    std::thread other([&] {
      lockFree = engine::EngineLock().try_lock();
      if (lockFree) engine::EngineLock().unlock();
    });
    // After the join, lockFree can be read without a race.
    other.join();
  });
  platform::win::testing::StartRecording(pm::MBID_NO);
  Command(pm::DID_CANCEL);
  // The observer refers to the local lockFree, so it is taken out before that variable goes away.
  platform::win::testing::SetMessageBoxObserver(nullptr);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(lockFree) << "a key press must not wait for the user's answer";
}

}  // namespace
}  // namespace quarvel::dialogs::testing
