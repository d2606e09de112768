// The dialog layer on its own test dialog: notifications arrive synchronously and only
// where the procedures expect them, the list and entry messages, the default dialog
// keys, and a template that cannot be used.
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <vector>

#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/window_table.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/list_mouse.h"

namespace quarvel::dialogs::testing {
namespace {

using namespace platform::win;

// The text and the selection are read back from the control while the message is being handled, so
// they hold what a procedure would see at that moment, not what the control holds by the time the
// test looks.
struct Seen {
  pm::ULONG msg;
  pm::USHORT id;
  pm::USHORT code;
  std::string text;  // the field's text when CBN_EFCHANGE arrived
  pm::USHORT selection = pm::LIT_NONE;  // the list's selection when LN_SELECT arrived
};
// A dialog procedure is a plain function with no place for a test object, so the record is shared:
// Recorder appends to it and Take() empties it.
std::vector<Seen> seen;

// Returning 0 without calling WinDefDlgProc keeps the three recorded messages from their default
// processing. A WM_COMMAND therefore dismisses nothing here, and one dialog can serve several
// cases. The low half of mp1 is the control or command id, the high half the code.
pm::MRESULT Recorder(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == pm::WM_CONTROL || msg == pm::WM_COMMAND || msg == pm::WM_HELP) {
    Seen s{msg, pm::Short1FromMp(mp1), pm::Short2FromMp(mp1), {}};
    if (msg == pm::WM_CONTROL && s.code == pm::CBN_EFCHANGE) {
      char text[64];
      WinQueryDlgItemText(hwnd, s.id, sizeof text, text);
      s.text = text;
    }
    if (msg == pm::WM_CONTROL && s.code == pm::LN_SELECT) {
      s.selection =
          pm::Short1FromMp(WinSendDlgItemMsg(hwnd, s.id, pm::LM_QUERYSELECTION, pm::LIT_FIRST, 0));
    }
    seen.push_back(s);
    return 0;
  }
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

class DialogLayerTest : public DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    // Cleared before Open, not after it: a report made while the dialog is being created stays in
    // the record and upsets the counts of tests that do not start with Take().
    seen.clear();
    ASSERT_NE(TestModule(), 0u);
    ASSERT_NE(Open(&Recorder, TestModule(), 100), 0u);
  }
  // Moves the record out and leaves it empty, so each check counts only what arrived since the
  // last Take().
  std::vector<Seen> Take() { return std::exchange(seen, {}); }
  void Insert(pm::ULONG id, pm::USHORT where, const char* text) {
    Send(id, pm::LM_INSERTITEM, where, reinterpret_cast<pm::MPARAM>(text));
  }
};

TEST_F(DialogLayerTest, ProgramSetTextReportsTheChangeBeforeTheSetterReturns) {
  // Field 11 is a combo box and 12 an entry field; both are expected to report with the same code.
  // Nothing is pumped between setting and Take(), so a report that was only posted would be missed
  // and fail the count.
  for (pm::ULONG field : {11u, 12u}) {
    ASSERT_TRUE(WinSetDlgItemText(dialog_, field, "first"));
    auto got = Take();
    ASSERT_EQ(got.size(), 1u) << field;
    EXPECT_EQ(got[0].msg, pm::WM_CONTROL);
    EXPECT_EQ(got[0].code, pm::CBN_EFCHANGE);
    EXPECT_EQ(got[0].text, "first") << "the new text is in the field when the report arrives";
    WinSetDlgItemText(dialog_, field, "first");
    EXPECT_EQ(Take().size(), 1u) << "setting the same text is reported too";
  }
}

TEST_F(DialogLayerTest, ListSelectionIsReportedAtOnceAndFillingIsSilent) {
  for (const char* text : {"b", "a", "c"}) Insert(10, pm::LIT_END, text);
  // Emptying a filled list and filling it again covers both directions before the one check for
  // silence.
  Send(10, pm::LM_DELETEALL);
  for (const char* text : {"b", "a", "c"}) Insert(10, pm::LIT_END, text);
  EXPECT_TRUE(Take().empty()) << "inserting and deleting items reports nothing";
  Send(10, pm::LM_SELECTITEM, 2, pm::kTrue);
  auto got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].id, 10);
  EXPECT_EQ(got[0].code, pm::LN_SELECT);
  Send(10, pm::LM_SELECTITEM, 2, pm::kTrue);
  EXPECT_EQ(Take().size(), 1u) << "selecting the selected item reports it again";
  EXPECT_EQ(Send(10, pm::LM_QUERYSELECTION, pm::LIT_FIRST), 2u);
  // Row 2 is still selected here. After the delete the answer has to be LIT_NONE, not the old
  // index.
  Send(10, pm::LM_DELETEALL);
  EXPECT_EQ(Send(10, pm::LM_QUERYSELECTION, pm::LIT_FIRST), pm::LIT_NONE);
}

// The user's choice, by mouse or by keyboard, is reported once, when the chosen row is
// already the selection the procedure asks for; the user cannot empty the selection.
TEST_F(DialogLayerTest, AUserChoiceIsReportedOnceWithTheChosenRowSelected) {
  for (const char* text : {"b", "a", "c"}) Insert(10, pm::LIT_END, text);
  auto* list = As<QListWidget>(10);
  Send(10, pm::LM_SELECTITEM, 0, pm::kTrue);
  // Drops the report of the program's own selection, so that the first case starts from an empty
  // record.
  Take();
  const struct {
    const char* what;
    std::function<void()> act;
    pm::USHORT selected;
  } cases[] = {
      {"a click", [&] { quarvel::testing::ClickItem(list, 2); }, 2},
      {"the Up key", [&] { QTest::keyClick(list, Qt::Key_Up); }, 1},
      {"a click on another row", [&] { quarvel::testing::ClickItem(list, 0); }, 0},
  };
  // The cases build on each other and cannot be reordered: from row 0 the click goes to 2, Up
  // moves from there to 1, and the last click returns to 0.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    const auto got = Take();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, pm::LN_SELECT);
    EXPECT_EQ(got[0].selection, c.selected);
  }
  // In a single-selection list Qt lets Ctrl+click deselect the current row, which would leave the
  // procedure without a selection it was never told about. The list must neither change nor
  // report.
  quarvel::testing::ClickItem(list, 0, Qt::ControlModifier);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Send(10, pm::LM_QUERYSELECTION, pm::LIT_FIRST), 0u)
      << "Ctrl+click leaves the row selected";
  Send(10, pm::LM_SELECTITEM, 0, pm::kFalse);
  EXPECT_EQ(Send(10, pm::LM_QUERYSELECTION, pm::LIT_FIRST), pm::LIT_NONE)
      << "the program can deselect";
  EXPECT_TRUE(Take().empty());
}

TEST_F(DialogLayerTest, SortedInsertIntoAComboBoxLeavesItsEntryAlone) {
  WinSetDlgItemText(dialog_, 11, "typed");
  Take();
  // Qt makes the first item put into an empty combo box current and copies it to the entry. Here
  // "typed" must survive that, without a report. The expected order browser, Calc, Editor ignores
  // case; by byte value browser would come last.
  for (const char* text : {"Editor", "browser", "Calc"}) Insert(11, pm::LIT_SORTASCENDING, text);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Text(11), "typed");
  auto* combo = As<QComboBox>(11);
  ASSERT_EQ(combo->count(), 3);
  EXPECT_EQ(combo->itemText(0), "browser");
  EXPECT_EQ(combo->itemText(1), "Calc");
  EXPECT_EQ(combo->itemText(2), "Editor");
  combo->setCurrentIndex(1);  // the user picks a name from the list
  auto got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].text, "Calc");
}

TEST_F(DialogLayerTest, SearchStringMatchesWholeItemsWithOrWithoutCase) {
  // The rows are 0 "Ctrl+A", 1 "A" and 2 "a". With case "a" is found at 2, without case the search
  // already stops at 1. "Ctrl+" only begins row 0, so it is not found.
  for (const char* text : {"Ctrl+A", "A", "a"}) Insert(10, pm::LIT_END, text);
  const struct {
    pm::USHORT flags;
    const char* text;
    pm::MRESULT found;
  } cases[] = {
      {pm::LSS_CASESENSITIVE, "a", 2},     {pm::LSS_CASESENSITIVE, "A", 1},
      {0, "a", 1},                         {pm::LSS_CASESENSITIVE, "Ctrl+", pm::LIT_NONE},
      {pm::LSS_CASESENSITIVE, "", pm::LIT_NONE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Send(10, pm::LM_SEARCHSTRING, pm::MpFrom2Short(c.flags, pm::LIT_FIRST),
                   reinterpret_cast<pm::MPARAM>(c.text)),
              c.found)
        << c.text << " flags " << c.flags;
  }
}

TEST_F(DialogLayerTest, TextLimitCountsBytesAndReadsCutOnACharacterBoundary) {
  Send(12, pm::EM_SETTEXTLIMIT, 5);
  WinSetDlgItemText(dialog_, 12, "ab\xc3\xa9\xc3\xa9");  // 6 bytes: the second é does not fit
  EXPECT_EQ(Text(12), "ab\xc3\xa9");
  // The field holds 4 of its 5 bytes, so x still fits, while y and z are refused.
  QTest::keyClicks(As<QLineEdit>(12), "xyz");
  EXPECT_EQ(Text(12), "ab\xc3\xa9x");
  // One of the four bytes is needed for the NUL. The three left would take "ab" and half of the é,
  // so the text ends after "ab", and the returned length, 2, does not count the NUL.
  char small[4];
  EXPECT_EQ(WinQueryDlgItemText(dialog_, 12, sizeof small, small), 2u);
  EXPECT_STREQ(small, "ab") << "3 bytes would split the é";
}

// Texts are bytes: what the program put into an item or field reads back byte for byte,
// also bytes that are no UTF-8, until the user edits it.
TEST_F(DialogLayerTest, ItemsAndFieldsReadBackTheBytesTheyWereGiven) {
  // The literal is split because B is a hex digit: written together, \xFFB would be read as one
  // escape.
  const std::string odd =
      "A\xFF"
      "B";
  Insert(10, pm::LIT_END, "plain");
  Insert(10, pm::LIT_END, odd.c_str());
  char text[32];
  Send(10, pm::LM_QUERYITEMTEXT, pm::MpFrom2Short(1, sizeof text),
       reinterpret_cast<pm::MPARAM>(text));
  EXPECT_EQ(std::string(text), odd);
  EXPECT_EQ(As<QListWidget>(10)->item(1)->text(), QString::fromUtf8("A\xC3\xBF"
                                                                    "B"))
      << "0xFF shows as U+00FF";
  EXPECT_EQ(Send(10, pm::LM_SEARCHSTRING, pm::MpFrom2Short(pm::LSS_CASESENSITIVE, pm::LIT_FIRST),
                 reinterpret_cast<pm::MPARAM>(odd.c_str())),
            1u);
  // Replacing an item's text has to replace its stored bytes as well, or the query would still
  // return "plain".
  Send(10, pm::LM_SETITEMTEXT, 0, reinterpret_cast<pm::MPARAM>("\xFE"));
  Send(10, pm::LM_QUERYITEMTEXT, pm::MpFrom2Short(0, sizeof text),
       reinterpret_cast<pm::MPARAM>(text));
  EXPECT_EQ(std::string(text), "\xFE");

  WinSetDlgItemText(dialog_, 12, odd.c_str());
  EXPECT_EQ(Text(12), odd);
  // One keystroke ends the byte-for-byte reading. The field now gives the UTF-8 of what it shows,
  // so the single byte FF becomes C3 BF and the text grows from 3 bytes to 5, not 4.
  QTest::keyClicks(As<QLineEdit>(12), "c");
  EXPECT_EQ(Text(12),
            "A\xC3\xBF"
            "Bc")
      << "an edited text is what the field shows";

  // The bytes must also pass from the list item into the entry when the item is picked.
  Insert(11, pm::LIT_SORTASCENDING, odd.c_str());
  As<QComboBox>(11)->setCurrentIndex(0);  // the user picks it from the list
  EXPECT_EQ(Text(11), odd);
}

TEST_F(DialogLayerTest, ChecksAreSilentForTheProgramAndReportedForTheUser) {
  Send(13, pm::BM_SETCHECK, 1);
  Send(14, pm::BM_SETCHECK, 1);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(Send(13, pm::BM_QUERYCHECK), 1u);
  Send(15, pm::BM_SETCHECK, 1);
  EXPECT_EQ(Send(14, pm::BM_QUERYCHECK), 0u) << "radio buttons of one group exclude each other";
  // Qt does not let the checked button of an exclusive group be unchecked by itself, so the layer
  // has to get round that for the program.
  Send(15, pm::BM_SETCHECK, 0);
  EXPECT_EQ(Send(15, pm::BM_QUERYCHECK), 0u) << "the program may uncheck the checked radio button";
  Click(13);
  // There was no Take() after the two messages to button 15, so a count of one also shows that
  // they were silent. The click turns box 13 from checked to unchecked.
  auto got = Take();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].msg, pm::WM_CONTROL);
  EXPECT_EQ(got[0].id, 13);
  EXPECT_EQ(Send(13, pm::BM_QUERYCHECK), 0u);
}

TEST_F(DialogLayerTest, PushButtonsCommandAndTheHelpButtonAsksForHelp) {
  Click(16);
  Click(18);
  auto got = Take();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].msg, pm::WM_COMMAND);
  EXPECT_EQ(got[0].id, 16);
  EXPECT_EQ(got[0].code, pm::CMDSRC_PUSHBUTTON);
  EXPECT_EQ(got[1].msg, pm::WM_HELP) << "a help button sends no WM_COMMAND";
}

TEST_F(DialogLayerTest, DefaultProcessingOfEscEnterAndClose) {
  const struct {
    const char* what;
    std::function<void(QWidget*)> act;
    pm::USHORT command;
  } cases[] = {
      {"Esc", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Escape); }, pm::DID_CANCEL},
      {"Enter", [](QWidget* w) { QTest::keyClick(w, Qt::Key_Return); }, 19},
      {"close button", [](QWidget* w) { w->close(); }, pm::DID_CANCEL},
  };
  for (const auto& c : cases) {
    Take();
    // The focus goes back to the entry field in each round: a push button with the focus could
    // take Enter for itself, and the default button, 19, would not be the one to answer.
    Widget(12)->setFocus();
    c.act(Widget(12)->window());
    Pump();
    auto got = Take();
    ASSERT_EQ(got.size(), 1u) << c.what;
    EXPECT_EQ(got[0].msg, pm::WM_COMMAND) << c.what;
    EXPECT_EQ(got[0].id, c.command) << c.what;
  }
  EXPECT_TRUE(Widget(12)->window()->isVisible()) << "the procedure decides; nothing closed by itself";
  // Calls the default procedure directly, past Recorder, which swallows commands. The command id 7
  // becomes the dialog's result, and the window is hidden.
  WinDefDlgProc(dialog_, pm::WM_COMMAND, 7, 0);
  pm::ULONG result = 0;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, 7u);
  EXPECT_FALSE(Widget(12)->window()->isVisible());
}

TEST_F(DialogLayerTest, AMissingTemplateIsReportedAndGivesNoDialog) {
  // The call has to return at once with DID_ERROR instead of waiting for a dialog that does not
  // exist. The message box is only recorded, and its text must name the template's id.
  EXPECT_EQ(WinDlgBox(pm::HWND_DESKTOP, 0, &Recorder, TestModule(), 999, nullptr), pm::DID_ERROR);
  ASSERT_EQ(Boxes().size(), 1u);
  EXPECT_NE(Boxes()[0].text.find("999"), std::string::npos) << Boxes()[0].text;
}

}  // namespace
}  // namespace quarvel::dialogs::testing
