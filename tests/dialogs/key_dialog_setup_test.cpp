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
  for (int key : {0, engine::kShowMainKeyIndex, engine::kKeyCount - 1}) {
    EXPECT_EQ(Item(control::kKeyList, key), String(text::kFirstKeyName + key)) << key;
  }
  ASSERT_EQ(Send(control::kFunctionList, pm::LM_QUERYITEMCOUNT), 44u);
  EXPECT_EQ(Item(control::kFunctionList, 1), String(5001));
  EXPECT_EQ(Item(control::kFunctionList, 15), "NOTEPAD") << "slot 3 shows its name";
  EXPECT_EQ(Item(control::kFunctionList, 16), String(5016)) << "slot 4 has none: its label";
  ASSERT_EQ(Send(control::kToggleList, pm::LM_QUERYITEMCOUNT), 32u);
  EXPECT_EQ(Item(control::kToggleList, 1), "MAIL");
  EXPECT_EQ(Item(control::kToggleList, 2), String(5014)) << "an empty entry shows its label";
  auto* titles = As<QComboBox>(control::kSessionName);
  ASSERT_EQ(titles->count(), 2);
  EXPECT_EQ(titles->itemText(0), "Browser") << "the running programs, sorted";
  EXPECT_FALSE(platform::win::testing::WaitPointerShown());
  EXPECT_EQ(State()->changed, 0u);
}

TEST_F(KeyDialogTest, SetUpSelectsTheFirstKeyAndShowsItsFunctionAndTheOptions) {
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
  EXPECT_EQ(As<QComboBox>(control::kSessionName)->lineEdit()->maxLength(), 80);
  EXPECT_EQ(State()->changed, 0u) << "opening changes nothing";
}

TEST_F(KeyDialogTest, AStoredNameIsRewrittenInItsStoredFormWhenItsSlotIsShown) {
  SetName(Live().sessname[0], "notepad  ");
  Live().defs[0] = engine::SessionBinding(0);
  OpenKeyDialog();
  EXPECT_STREQ(Live().sessname[0].data(), "NOTEPAD");
  EXPECT_EQ(Item(control::kFunctionList, 12), "NOTEPAD");
  EXPECT_EQ(State()->changed, 1u);
}

TEST_F(KeyDialogTest, RefreshKeepsASelectionUpToTheNamedCountElseTheFirst) {
  SetRing({"A", "B", "C"});
  OpenKeyDialog();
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
  As<QListWidget>(control::kToggleList)->setCurrentRow(3);
  As<QListWidget>(control::kToggleList)->blockSignals(false);
  State()->ringEntry = nullptr;
  WinSendMsg(dialog_, UM_REFRESHRING, 0, 0);
  EXPECT_EQ(Selection(control::kToggleList), 3) << "three named entries, wherever they lie";
}

TEST_F(KeyDialogTest, ATemplateWithoutAControlItNeedsIsReportedAndCloses) {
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
