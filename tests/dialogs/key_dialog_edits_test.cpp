// Editing in the key definition dialog: each change goes into the live definitions at once.
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <thread>

#include "hook/engine/engine_state.h"
#include "platform/system/modules.h"
#include "platform/win/control_marks.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using namespace platform::win;

// The key index of a key name.
int KeyIndex(const std::string& name, pm::HMODULE resources) {
  // Loads the name of each key in turn, string kFirstKeyName + k for key k, and compares it
  // exactly, so case and the order of modifiers count. The first match wins; -1 means no key has
  // that name, and callers that use the result as an array index need a name that exists.
  for (int k = 0; k < engine::kKeyCount; ++k) {
    char text[kNameBytes];
    platform::WinLoadString(1, resources, text::kFirstKeyName + static_cast<pm::ULONG>(k), sizeof text, text);
    if (name == text) return k;
  }
  return -1;
}

TEST_F(KeyDialogTest, ChoosingAFunctionBindsTheSelectedKeyAtOnce) {
  OpenKeyDialog();
  const int before = notices_;
  Choose(control::kKeyList, 21);  // "A"
  Choose(control::kFunctionList, engine::MINALL);
  EXPECT_EQ(Live().defs[21], engine::MINALL);
  EXPECT_EQ(State()->changed, 1u);
  EXPECT_GT(notices_, before) << "the input layer hears of the new binding";
  // Going to another key and back makes the dialog fill the function list from the stored binding;
  // without this the check would only see the choice made above.
  Choose(control::kKeyList, 22);
  Choose(control::kKeyList, 21);
  EXPECT_EQ(Selection(control::kFunctionList), engine::MINALL) << "selecting the key shows its binding";
}

TEST_F(KeyDialogTest, EachFunctionEnablesTheEditorsThatBelongToIt) {
  SetName(Live().sessname[3], "EDITOR");
  OpenKeyDialog();
  // The flags say which controls each function enables. TOGFOR and TOGMIN both work on the ring,
  // but only TOGFOR has use for the maximize box; a session binding has both boxes and the name
  // field, but no ring controls.
  const struct {
    pm::USHORT function;
    bool maximize, exact, session, ring;
    std::string sessionText;
  } cases[] = {
      {engine::NOTHING, false, false, false, false, ""},
      {engine::TOGFOR, true, true, false, true, String(text::kRingInUse)},
      {engine::TOGMIN, false, true, false, true, String(text::kRingInUse)},
      {engine::LOCKUP, false, false, false, false, ""},
      {engine::SessionBinding(3), true, true, true, false, "EDITOR"},
  };
  // All cases run in the same dialog, so each one must also disable what the one before it
  // enabled, as LOCKUP does after TOGMIN.
  for (const auto& c : cases) {
    Choose(control::kFunctionList, c.function);
    EXPECT_EQ(Enabled(control::kMaximize), c.maximize) << c.function;
    EXPECT_EQ(Enabled(control::kExactMatch), c.exact) << c.function;
    EXPECT_EQ(Enabled(control::kSessionName), c.session) << c.function;
    for (pm::ULONG ring : {control::kToggleName, control::kToggleList, control::kSkipMinimized}) {
      EXPECT_EQ(Enabled(ring), c.ring) << c.function << " control " << ring;
    }
    // The field's text matters even where it is disabled: it shows a note for ring functions and
    // is empty for functions without a session.
    EXPECT_EQ(Text(control::kSessionName), c.sessionText) << c.function;
  }
}

TEST_F(KeyDialogTest, TheFlagBoxesEditTheFlagsOfTheSelectedFunction) {
  // The ring and slot 5 have flags at different indexes of the same arrays. Setting one for the
  // ring beforehand makes the two differ, so showing the wrong one would be noticed.
  Live().exacflag[engine::kRingFlagIndex] = 1;
  OpenKeyDialog();
  Choose(control::kFunctionList, engine::SessionBinding(5));
  EXPECT_FALSE(Checked(control::kMaximize));
  Click(control::kMaximize);
  Click(control::kExactMatch);
  EXPECT_EQ(Live().sessflag[engine::SessionFlagIndex(5)], 1);
  EXPECT_EQ(Live().exacflag[engine::SessionFlagIndex(5)], 1);
  // The two boxes now show the ring's flags: maximize off, although it was just set for slot 5,
  // and exact match on from the start of the test.
  Choose(control::kFunctionList, engine::TOGBACK);
  EXPECT_FALSE(Checked(control::kMaximize)) << "the ring's own flags are shown";
  EXPECT_TRUE(Checked(control::kExactMatch));
  Click(control::kExactMatch);
  EXPECT_EQ(Live().exacflag[engine::kRingFlagIndex], 0);
  EXPECT_EQ(Live().exacflag[engine::SessionFlagIndex(5)], 1);
}

TEST_F(KeyDialogTest, AnOptionSetBackToItsStartIsNoChange) {
  Live().loopflag = 1;
  OpenKeyDialog();
  Click(control::kLoop);
  EXPECT_EQ(Live().loopflag, 0u);
  EXPECT_EQ(State()->changed, 1u);
  // Cleared by hand so that the next check tells whether the second click sets it. The first click
  // took loopflag from 1 to 0, which differs from the start; the second takes it back to 1, which
  // does not.
  State()->changed = 0;
  Click(control::kLoop);
  EXPECT_EQ(Live().loopflag, 1u);
  EXPECT_EQ(State()->changed, 0u) << "compared with the value at the start";
  Click(control::kSkipHidden);
  EXPECT_EQ(Live().skiphide, 0u);
}

TEST_F(KeyDialogTest, ASlotNameIsStoredTrimmedAndUpperCasedAndShownInTheFunctionList) {
  OpenKeyDialog();
  Choose(control::kFunctionList, engine::SessionBinding(3));
  Type(control::kSessionName, "notepad  ");
  EXPECT_STREQ(Live().sessname[3].data(), "NOTEPAD");
  // Slot 3 stands in row 15 of the function list. While it has no name the row shows its own
  // label, string 5015, as checked below.
  EXPECT_EQ(Item(control::kFunctionList, 15), "NOTEPAD");
  EXPECT_EQ(Text(control::kSessionName), "notepad  ") << "the field keeps what was typed";
  Type(control::kSessionName, "");
  EXPECT_STREQ(Live().sessname[3].data(), "");
  EXPECT_EQ(Item(control::kFunctionList, 15), String(5015));
}

TEST_F(KeyDialogTest, RemovingARingEntryClosesTheGap) {
  SetRing({"A", "B", "C"});
  Live().defs[0] = engine::TOGFOR;
  OpenKeyDialog();
  Choose(control::kToggleList, 1);
  EXPECT_EQ(Text(control::kToggleName), "B");
  // Emptying the field does not close the gap yet: row 1 shows its label, string 5013, until
  // another entry is chosen.
  Type(control::kToggleName, "");
  EXPECT_EQ(Item(control::kToggleList, 1), String(5013)) << "the emptied entry shows its label";
  // Leaving entry 1 turns A, empty, C into A, C. Row 2, where C was when it was chosen, is now the
  // free place behind the ring and shows string 5014.
  Choose(control::kToggleList, 2);
  EXPECT_EQ(Ring(0), "A");
  EXPECT_EQ(Ring(1), "C");
  EXPECT_EQ(Ring(2), "");
  EXPECT_EQ(Selection(control::kToggleList), 2) << "the first free place behind the ring stays selected";
  EXPECT_EQ(Item(control::kToggleList, 1), "C");
  EXPECT_EQ(Item(control::kToggleList, 2), String(5014));
}

TEST_F(KeyDialogTest, ANameTypedBehindTheLastEntryIsAppended) {
  SetRing({"A", "B"});
  Live().defs[0] = engine::TOGMAX;
  OpenKeyDialog();
  // With two names in the ring, row 2 is the first free place.
  Choose(control::kToggleList, 2);
  Type(control::kToggleName, "mail");
  EXPECT_EQ(Ring(2), "MAIL");
  EXPECT_EQ(Item(control::kToggleList, 2), "MAIL");
  // Leaving the new entry must not drop it, as it would an emptied one.
  Choose(control::kToggleList, 0);
  EXPECT_EQ(Ring(2), "MAIL");
  EXPECT_EQ(Text(control::kToggleName), "A");
}

// Types `text` into `widget` as key presses `pauseMs` apart, by the presses' own times.
void TypeSlowly(QWidget* widget, const std::string& text, int pauseMs, std::uint64_t& clockMs) {
  for (char c : text) {
    // The clock is the caller's and keeps running from one call to the next. The pauses exist only
    // in the time stamps, so the test never really waits.
    clockMs += static_cast<std::uint64_t>(pauseMs);
    // For ordinary characters the text of the event is enough; Backspace is told by its key code.
    const int key = c == '\b' ? Qt::Key_Backspace : 0;
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(c)));
    press.setTimestamp(clockMs);
    QCoreApplication::sendEvent(widget, &press);
  }
}

// Type-ahead in the key list: a whole key name typed at a slow pace selects that key, and
// not a longer one that starts with it; a longer pause starts a new name.
TEST_F(KeyDialogTest, TypingAKeyNameInTheKeyListSelectsThatKey) {
  OpenKeyDialog();
  QWidget* keys = Widget(control::kKeyList);
  keys->setFocus();
  std::uint64_t clock = 1'000'000;
  // The pauses show where one name ends: at 900 ms the characters still form one name, at 1500 ms
  // each starts afresh, so "f5" ends on the key "5". "Ctrl+Shift+E" must stop at the exact name
  // although "Ctrl+Shift+Equals" starts with it too.
  const struct {
    std::string typed;
    int pauseMs;
    std::string selected;
  } cases[] = {
      {"Ctrl+Shift+E", 450, "Ctrl+Shift+E"},
      {"Ctrl+Shift+Eq", 900, "Ctrl+Shift+Equals"},
      {"f5", 1500, "5"},  // each character a name of its own
      {"Alt+b", 300, "Alt+B"},
      {"Ctrl+Shift+Eq\b", 300, "Ctrl+Shift+E"},  // Backspace takes back the q
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    // A gap of 5 seconds, well over the 1500 ms that already separates names, keeps a case from
    // continuing the one before.
    clock += 5000;
    TypeSlowly(keys, c.typed, c.pauseMs, clock);
    Pump();
    EXPECT_EQ(Item(control::kKeyList, Selection(control::kKeyList)), c.selected);
  }
  const int shiftE = KeyIndex("Ctrl+Shift+E", resources_);
  clock += 5000;
  TypeSlowly(keys, "Ctrl+Shift+E", 450, clock);
  // A key found by typing must become the dialog's current key, not just the highlighted row, or
  // this binding would go to another key.
  Choose(control::kFunctionList, engine::MAXALL);
  EXPECT_EQ(Live().defs[static_cast<std::size_t>(shiftE)], engine::MAXALL)
      << "the next choice binds that key";
}

// Bound keys are marked in the key list and on the key buttons, for the modifier chosen
// above the buttons, and the marks follow each binding as it is made.
TEST_F(KeyDialogTest, BoundKeysAreMarkedInTheListAndOnTheKeyButtons) {
  // Three keys to tell apart: Comma is bound to a plain function, Ctrl+Comma to a named session
  // slot, and Period to nothing.
  const int comma = KeyIndex("Comma", resources_);
  const int ctrlComma = KeyIndex("Ctrl+Comma", resources_);
  const int period = KeyIndex("Period", resources_);
  Live().defs[static_cast<std::size_t>(comma)] = engine::MINALL;
  SetName(Live().sessname[1], "EDITOR");
  Live().defs[static_cast<std::size_t>(ctrlComma)] = engine::SessionBinding(1);
  OpenKeyDialog();
  const pm::HWND keys = WinWindowFromID(dialog_, control::kKeyList);
  // Buttons are numbered by the index of the key without a modifier. The Comma button therefore
  // also stands for Ctrl+Comma once that modifier is chosen.
  const auto button = [&](int key) {
    return WinWindowFromID(dialog_, control::kFirstKeyButton + static_cast<pm::ULONG>(key));
  };
  const auto listed = [&](int key) { return As<QListWidget>(control::kKeyList)->item(key); };

  EXPECT_TRUE(IsItemMarked(keys, static_cast<pm::USHORT>(comma)));
  EXPECT_TRUE(listed(comma)->font().bold());
  EXPECT_EQ(listed(comma)->data(Qt::AccessibleDescriptionRole).toString().toStdString(),
            String(5007));
  EXPECT_TRUE(IsItemMarked(keys, static_cast<pm::USHORT>(ctrlComma)));
  EXPECT_FALSE(IsItemMarked(keys, static_cast<pm::USHORT>(period)));
  EXPECT_FALSE(listed(period)->font().bold());
  EXPECT_TRUE(IsMarked(button(comma)));
  EXPECT_FALSE(IsMarked(button(period)));

  Click(control::kFirstModifier + 1);  // Ctrl+
  EXPECT_TRUE(IsMarked(button(comma))) << "Ctrl+Comma is bound";
  EXPECT_EQ(Widget(control::kFirstKeyButton + static_cast<pm::ULONG>(comma))
                ->accessibleDescription()
                .toStdString(),
            "EDITOR");
  EXPECT_FALSE(IsMarked(button(period)));

  Choose(control::kKeyList, ctrlComma);
  // Renames slot 1, to which Ctrl+Comma is bound. The key's own binding does not change, yet its
  // description in the list has to follow.
  Type(control::kSessionName, "mail");
  EXPECT_EQ(listed(ctrlComma)->data(Qt::AccessibleDescriptionRole).toString().toStdString(), "MAIL")
      << "a key says what it does by its slot's new name";

  // Ctrl is still the chosen modifier, so the Period button shows the state of Ctrl+Period, which
  // was unmarked until now.
  Choose(control::kKeyList, KeyIndex("Ctrl+Period", resources_));
  Choose(control::kFunctionList, engine::LOCKUP);
  EXPECT_TRUE(IsMarked(button(period))) << "a new binding is marked at once";
  Choose(control::kFunctionList, engine::NOTHING);
  EXPECT_FALSE(IsMarked(button(period)));
  EXPECT_FALSE(IsItemMarked(keys, static_cast<pm::USHORT>(KeyIndex("Ctrl+Period", resources_))));
}

TEST_F(KeyDialogTest, KeyButtonsFindTheKeyWithTheChosenModifier) {
  OpenKeyDialog();
  const int a = KeyIndex("A", resources_);
  const int f1 = KeyIndex("F1", resources_);
  const int tab = KeyIndex("Tab", resources_);
  ASSERT_GE(a, 0);
  // Each case chooses a modifier and then clicks the button of the plain key. The list should move
  // to the key with both, or, where no such key exists, stay where it is and sound the alarm.
  const struct {
    pm::ULONG radio;
    int key;
    const char* found;  // null: not in the list, an alarm
  } cases[] = {
      {control::kNoModifier, a, "A"},
      {423, a, "Ctrl+A"},
      {control::kLastModifier, f1, "Ctrl+Shift+F1"},
      {422, tab, nullptr},
      {424, f1, "Shift+F1"},
  };
  for (const auto& c : cases) {
    // A new record for each case, so that an alarm from an earlier one is not counted again.
    platform::win::testing::StartRecording(pm::MBID_YES);
    Click(c.radio);
    // Read after the modifier click, so the comparison covers the key button alone.
    const pm::USHORT before = Selection(control::kKeyList);
    Click(control::kFirstKeyButton + static_cast<pm::ULONG>(c.key));
    if (c.found == nullptr) {
      EXPECT_EQ(platform::win::testing::Alarms(), std::vector<pm::ULONG>{pm::WA_ERROR});
      EXPECT_EQ(Selection(control::kKeyList), before);
    } else {
      EXPECT_TRUE(platform::win::testing::Alarms().empty()) << c.found;
      EXPECT_EQ(Item(control::kKeyList, Selection(control::kKeyList)), c.found);
    }
  }
}

TEST_F(KeyDialogTest, ACommandOfNoKeyButtonSoundsTheAlarm) {
  OpenKeyDialog();
  // Two ids outside the key buttons: one far below them, and one just past the last, since key
  // indexes end at kKeyCount - 1.
  WinSendMsg(dialog_, pm::WM_COMMAND, 3, 0);
  WinSendMsg(dialog_, pm::WM_COMMAND, control::kFirstKeyButton + engine::kKeyCount, 0);
  EXPECT_EQ(platform::win::testing::Alarms(), (std::vector<pm::ULONG>{pm::WA_ERROR, pm::WA_ERROR}));
  EXPECT_EQ(Selection(control::kKeyList), 0);
}

TEST_F(KeyDialogTest, EveryDialogMessageRunsUnderTheEngineLock) {
  OpenKeyDialog();
  // The notice of a change comes while the dialog handles the edit: another thread
  // then finds the engine lock taken.
  bool lockedMeanwhile = false;
  engine::SetDefinitionsChangedNotice([&] {
    std::thread other([&] {
      // Gives the lock back at once if it gets it; otherwise the dialog could not take it again.
      if (engine::EngineLock().try_lock()) engine::EngineLock().unlock();
      else lockedMeanwhile = true;
    });
    // The notice returns only after the other thread has tried, so the attempt surely falls within
    // the handling of the edit.
    other.join();
  });
  Choose(control::kFunctionList, engine::LOCKUP);
  EXPECT_TRUE(lockedMeanwhile);
  // Asks again from another thread now that Choose has returned, which shows that the lock was
  // held for the message only and not for as long as the dialog is open.
  std::thread after([] {
    ASSERT_TRUE(engine::EngineLock().try_lock()) << "and given back when the message is done";
    engine::EngineLock().unlock();
  });
  after.join();
}

}  // namespace
}  // namespace quarvel::dialogs::testing
