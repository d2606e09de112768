// The key definition dialog as it opens: its lists, the first key selected, the check
// boxes, the toggle list and its refresh, and a template it cannot work with.
#include "hook/dialogs/dialog_exports.h"
#include "platform/win/dialog_controls.h"
#include <QComboBox>
#include <QLineEdit>

#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "platform/win/pointers.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using namespace platform::win;
using engine::Binding;

TEST_F(KeyDialogTest, SetUpFillsTheListsInTableOrderWithSlotNames) {
  SetName(Live().sessname[3], "NOTEPAD");
  SetRing({"EDITOR", "MAIL"});
  desktop_.Add({"Terminal"});
  desktop_.Add({"Browser"});
  OpenKeyDialog();

  ASSERT_EQ(Send(control::kKeyList, pm::LM_QUERYITEMCOUNT), engine::kKeyCount);
  // Row k must hold string kFirstKeyName + k. The first and last rows pin both ends of the range,
  // so a list shifted by one would be caught.
  for (int key : {0, engine::kShowMainKeyIndex, engine::kKeyCount - 1}) {
    EXPECT_EQ(Item(control::kKeyList, key), String(text::kFirstKeyName + key)) << key;
  }
  ASSERT_EQ(Send(control::kFunctionList, pm::LM_QUERYITEMCOUNT), 44u);
  EXPECT_EQ(Item(control::kFunctionList, 1), String(5001));
  // Slot n sits in row 12 + n: slot 3 in row 15, slot 4 in row 16. A slot without a name falls
  // back to string 5000 + row, so slot 4 shows 5016.
  EXPECT_EQ(Item(control::kFunctionList, 15), "NOTEPAD") << "slot 3 shows its name";
  EXPECT_EQ(Item(control::kFunctionList, 16), String(5016)) << "slot 4 has none: its label";
  ASSERT_EQ(Send(control::kToggleList, pm::LM_QUERYITEMCOUNT), 32u);
  EXPECT_EQ(Item(control::kToggleList, 1), "MAIL");
  EXPECT_EQ(Item(control::kToggleList, 2), String(5014)) << "an empty entry shows its label";
  auto* titles = As<QComboBox>(control::kSessionName);
  ASSERT_EQ(titles->count(), 2);
  // Terminal was added first, so Browser at index 0 can only come from sorting.
  EXPECT_EQ(titles->itemText(0), "Browser") << "the running programs, sorted";
  EXPECT_FALSE(platform::win::testing::WaitPointerShown());
  EXPECT_EQ(State()->changed, 0u);
}

TEST_F(KeyDialogTest, SetUpSelectsTheFirstKeyAndShowsItsFunctionAndTheOptions) {
  // Key 0 gets a toggle function, which is why the session field below holds the kRingInUse text
  // instead of a slot name and the toggle list is enabled. Of the three flags only loopflag is
  // off, so ticking all the boxes or none would fail.
  Live().defs[0] = engine::TOGMIN;
  Live().skipflag = 1;
  Live().loopflag = 0;
  Live().skiphide = 1;
  OpenKeyDialog();
  EXPECT_EQ(Selection(control::kKeyList), 0);
  EXPECT_EQ(Selection(control::kFunctionList), engine::TOGMIN);
  EXPECT_TRUE(Checked(control::kNoModifier));
  EXPECT_TRUE(Checked(control::kSkipMinimized));
  EXPECT_FALSE(Checked(control::kLoop));
  EXPECT_TRUE(Checked(control::kSkipHidden));
  EXPECT_EQ(Text(control::kSessionName), String(text::kRingInUse));
  EXPECT_TRUE(Enabled(control::kToggleList));
  EXPECT_EQ(Selection(control::kToggleList), 0) << "the refresh selected the first entry";
  EXPECT_EQ(As<QComboBox>(control::kSessionName)->lineEdit()->maxLength(), 83)
      << "as long as a name can be";
  EXPECT_EQ(State()->changed, 0u) << "opening changes nothing";
}

// A name is shown as it is stored and changes only when the user edits its field: not its
// case, not its trailing blanks, not its length up to the 83 bytes a name holds, not a byte
// that is no UTF-8 (shown as the character of that byte).
TEST_F(KeyDialogTest, ShowingANameNeverChangesIt) {
  // The stored bytes are in name; shown is the field's text as UTF-8. The stored byte 0xFF appears
  // as the character U+00FF, which UTF-8 writes as C3 BF, so 7 stored bytes become 8.
  const struct {
    const char* what;
    std::string name;
    std::string shown;  // what the field shows, as Qt holds it
  } cases[] = {
      {"lower case and trailing blanks", "notepad  ", "notepad  "},
      {"83 bytes", std::string(83, 'N'), std::string(83, 'N')},
      {"a byte 0xFF", "EDIT\xFFOR", "EDIT\xC3\xBFOR"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The same name goes into slot 0, bound to key 0, and into ring entry 0, so one opening shows
    // it in both lists and both name fields.
    SetName(Live().sessname[0], c.name.c_str());
    Live().defs[0] = engine::SessionBinding(0);
    SetRing({c.name.c_str(), "OTHER"});
    const engine::DefinitionSet before = Live();
    OpenKeyDialog();
    EXPECT_EQ(Text(control::kSessionName), c.name) << "the field reads back the stored bytes";
    EXPECT_EQ(As<QComboBox>(control::kSessionName)->currentText().toStdString(), c.shown);
    EXPECT_EQ(Item(control::kFunctionList, engine::SessionBinding(0)), c.name);
    EXPECT_EQ(Item(control::kToggleList, 0), c.name) << "ring entry 0 is listed as stored";
    EXPECT_EQ(Text(control::kToggleName), c.name);
    // Each selection loads the name field anew, and that must not count as typing. The order 1, 0,
    // 1 leaves entry 0 twice, the moment at which a changed name could be written back.
    for (int entry : {1, 0, 1})
      Send(control::kToggleList, pm::LM_SELECTITEM, static_cast<pm::MPARAM>(entry), pm::kTrue);
    Pump();
    Choose(control::kKeyList, 1);
    Choose(control::kKeyList, 0);
    EXPECT_EQ(State()->changed, 0u);
    EXPECT_EQ(std::string(Live().sessname[0].data()), c.name);
    EXPECT_EQ(std::string(Live().togname[0].data()), c.name);
    EXPECT_EQ(Item(control::kToggleList, 0), c.name);

    Click(pm::DID_OK);
    ASSERT_TRUE(Dismissed());
    EXPECT_TRUE(Boxes().empty());
    // Whole arrays are compared, so a write to another slot or entry is noticed too.
    EXPECT_TRUE(Live().sessname == before.sessname && Live().togname == before.togname)
        << "OK keeps every name as it was";
    WinDestroyWindow(dialog_);
    dialog_ = 0;
  }
}

// Cancel after only looking asks nothing.
TEST_F(KeyDialogTest, CancelAfterOnlyLookingAsksNothing) {
  // Lower case and a trailing blank are what a field that tidied its text would alter, and then
  // Cancel would have a change to ask about.
  SetName(Live().sessname[0], "mail ");
  Live().defs[0] = engine::SessionBinding(0);
  SetRing({"abc", "def"});
  OpenKeyDialog();
  Choose(control::kToggleList, 1);
  Choose(control::kToggleList, 0);
  Click(pm::DID_CANCEL);
  pm::ULONG result = 99;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, pm::kFalse);
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(KeyDialogTest, RefreshKeepsASelectionUpToTheNamedCountElseTheFirst) {
  SetRing({"A", "B", "C"});
  OpenKeyDialog();
  // A selection is kept while its row is not above the number of named entries. With three names,
  // row 3, the free entry behind them, stays; row 5 is above 3 and falls back to row 0.
  const struct {
    int selected;
    pm::USHORT after;
  } cases[] = {{5, 0}, {3, 3}, {2, 2}};
  for (const auto& c : cases) {
    // Selected quietly by the program, as a refresh finds it.
    As<QListWidget>(control::kToggleList)->blockSignals(true);
    As<QListWidget>(control::kToggleList)->setCurrentRow(c.selected);
    As<QListWidget>(control::kToggleList)->blockSignals(false);
    State()->ringEntry = nullptr;
    WinSendMsg(dialog_, UM_REFRESHRING, 0, 0);
    EXPECT_EQ(Selection(control::kToggleList), c.after) << c.selected;
    EXPECT_EQ(Send(control::kToggleList, pm::LM_QUERYITEMCOUNT), 32u);
  }
}

TEST_F(KeyDialogTest, RefreshCountsNamedEntriesBehindAGap) {
  SetRing({"A", "", "C", "D"});
  OpenKeyDialog();
  As<QListWidget>(control::kToggleList)->blockSignals(true);
  // Row 3 stays because A, C and D make three names and 3 is not above 3. A count that stopped at
  // the empty entry would give 1 and send the selection to row 0.
  As<QListWidget>(control::kToggleList)->setCurrentRow(3);
  As<QListWidget>(control::kToggleList)->blockSignals(false);
  State()->ringEntry = nullptr;
  WinSendMsg(dialog_, UM_REFRESHRING, 0, 0);
  EXPECT_EQ(Selection(control::kToggleList), 3) << "three named entries, wherever they lie";
}

TEST_F(KeyDialogTest, ATemplateWithoutAControlItNeedsIsReportedAndCloses) {
  // Counted before opening, so that the same count afterwards shows that the failed set-up kept no
  // pointer.
  const std::size_t pointers = platform::win::testing::LivePointerCount();
  Open(&KeyDlg, TestModule(), kKeyDialogTemplate);
  pm::ULONG result = 99;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, pm::kFalse);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("433"), std::string::npos) << Boxes()[0].text;
  EXPECT_EQ(State(), nullptr);
  EXPECT_EQ(platform::win::testing::LivePointerCount(), pointers);
  EXPECT_FALSE(platform::win::testing::WaitPointerShown());
}

}  // namespace
}  // namespace quarvel::dialogs::testing
