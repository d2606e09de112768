// The view dialog on the real window layer: its lines, switching from a line, printing
// through a recorder command, its icon buttons and how it closes.
#include "hook/dialogs/view_dialog.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QListWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "hook/dialogs/icon_button.h"
#include "hook/dialogs/print_worker.h"
#include "platform/profile/profile.h"
#include "platform/system/commands/command_line.h"
#include "platform/system/printer/printer_device.h"
#include "platform/win/frame_window.h"
#include "platform/win/pointers.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/support/list_mouse.h"

namespace quarvel::dialogs {
namespace {

using platform::win::testing::Alarms;
using platform::win::testing::MessageBoxes;

// Indexes into defs. They rise in the order the lines are listed: Alt+A, F1, Ctrl+Shift+0.
constexpr int kAltA = 43;
constexpr int kF1 = 204;
constexpr int kCtrlShift0 = 339;

// Fills the key up to 22 columns so that the name starts in column 23: "Alt+A" has 5 characters
// and gets 17 blanks. The key must not be longer than 22, since the difference is unsigned.
std::string Padded(const std::string& key) { return key + std::string(22 - key.size(), ' '); }

class ViewDialog : public quarvel::testing::DialogTest {
 protected:
  // Binds two keys on top of what the base set-up leaves. Ctrl+Shift+0 is not bound here, yet the
  // tests find it in the list, so it is bound already.
  void SetUp() override {
    DialogTest::SetUp();
    engine::DefinitionSet& set = engine::Engine().definitions;
    set.defs[kAltA] = engine::SessionBinding(0);
    std::strcpy(set.sessname[0].data(), "EDITOR");
    set.defs[kF1] = engine::TOGFOR;
  }

  void NothingBound() { engine::Engine().definitions.defs.fill(engine::NOTHING); }

  // Stores the command in the profile as the one that printing runs, so call it before Print is
  // pressed. A failed ASSERT leaves only this helper, and the calling test goes on.
  void Printer(const platform::Command& command) {
    const pm::HINI profile = platform::PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
    ASSERT_NE(profile, 0u);
    const std::string block = platform::FormatCommands({command});
    ASSERT_TRUE(platform::PrfWriteProfileData(profile, "Platform", platform::kPrinterCommandKey,
                                              block.data(), static_cast<pm::ULONG>(block.size())));
    ASSERT_TRUE(platform::PrfCloseProfile(profile));
  }
  std::string PrintedPath() const { return (home_.path() / "printed").string(); }
  // Binary mode keeps each carriage return and line feed as written. A missing file and an empty
  // one both give an empty string.
  std::string Printed() const {
    std::stringstream text;
    text << std::ifstream(PrintedPath(), std::ios::binary).rdbuf();
    return text.str();
  }

  void Select(pm::HWND dialog, pm::USHORT row) {
    platform::win::WinSendDlgItemMsg(dialog, view_control::kList, pm::LM_SELECTITEM, row, pm::kTrue);
  }
  // Presses Print and waits until the job has said how it ended (by an alarm).
  static void PrintAndWait(pm::HWND dialog) {
    // Alarms from earlier on are counted first, so only a new one ends the wait. Pumping lets the
    // dialog handle events while the job runs. After 20 seconds the helper returns without
    // reporting anything, and the caller's check of the alarms has to notice.
    const std::size_t before = Alarms().size();
    Command(dialog, view_control::kPrint);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Alarms().size() == before && std::chrono::steady_clock::now() < deadline) {
      Pump();
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Sends the list's Enter notification straight to the dialog, so the list widget's own key and
  // mouse handling is not involved.
  static void Enter(pm::HWND dialog) {
    platform::win::WinSendMsg(dialog, pm::WM_CONTROL, pm::MpFrom2Short(view_control::kList, pm::LN_ENTER),
                              0);
  }
};

TEST_F(ViewDialog, ListsEveryBoundKeyInKeyOrderWithItsNameFromColumnTwentyThree) {
  std::vector<std::string> lines;
  // The lines are copied out while the dialog is open, because its list is gone once Run returns.
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) { lines = Items(dialog, view_control::kList); });
  EXPECT_EQ(lines, (std::vector<std::string>{Padded("Alt+A") + "EDITOR",
                                             Padded("F1") + "Next toggle session",
                                             Padded("Ctrl+Shift+0") + "Show the Quarvel window"}));

  NothingBound();
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) { lines = Items(dialog, view_control::kList); });
  EXPECT_TRUE(lines.empty());
}

TEST_F(ViewDialog, EnterOnALineSwitchesToTheSessionItNames) {
  // EDITOR must find this window, so the search ignores case and is content with part of the
  // title.
  const pm::HWND editor = desktop_.Add({"Editor - notes.txt"});
  const pm::HWND other = desktop_.Add({"Terminal"});
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
    Select(dialog, 0);  // Alt+A: EDITOR
    Enter(dialog);
    EXPECT_TRUE(Alarms().empty());
    ASSERT_FALSE(desktop_.Actions().empty());
    EXPECT_EQ(desktop_.Actions().back(), (platform::SimAction{platform::SimAction::Switch, editor}));

    desktop_.ClearActions();
    Select(dialog, 1);  // F1: the function's name, searched as a title like any other
    Enter(dialog);
    EXPECT_EQ(Alarms(), (std::vector<pm::ULONG>{pm::WA_WARNING}));
    EXPECT_TRUE(desktop_.Actions().empty()) << "no window is titled 'Next toggle session'";
    EXPECT_TRUE(platform::win::FindWindow(dialog)->widget->isVisible()) << "the dialog stays open";
  });
  (void)other;
}

// A double-click on a line switches to the session of that line, also when another line was
// selected before; a single click only selects.
TEST_F(ViewDialog, ADoubleClickOnALineSwitchesToItsSession) {
  constexpr int kAltB = 44;
  engine::DefinitionSet& set = engine::Engine().definitions;
  set.defs[kAltB] = engine::SessionBinding(1);
  std::strcpy(set.sessname[1].data(), "MAIL");
  const pm::HWND editor = desktop_.Add({"Editor - notes.txt"});
  const pm::HWND mail = desktop_.Add({"Mail - inbox"});
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
    auto* list = qobject_cast<QListWidget*>(
        platform::win::FindWindow(platform::win::WinWindowFromID(dialog, view_control::kList))
            ->widget);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->item(1)->text().toStdString(), Padded("Alt+B") + "MAIL");
    // Row 0 is selected first, so a double-click that acted on the old selection would switch to
    // the editor, not to the mail window.
    Select(dialog, 0);
    quarvel::testing::ClickItem(list, 1);
    Pump();
    EXPECT_TRUE(desktop_.Actions().empty()) << "a single click switches to nothing";
    quarvel::testing::DoubleClickItem(list, 1);
    Pump();
    EXPECT_TRUE(Alarms().empty());
    ASSERT_FALSE(desktop_.Actions().empty());
    EXPECT_EQ(desktop_.Actions().back(), (platform::SimAction{platform::SimAction::Switch, mail}));

    desktop_.ClearActions();
    quarvel::testing::DoubleClickItem(list, 0);
    Pump();
    ASSERT_FALSE(desktop_.Actions().empty());
    EXPECT_EQ(desktop_.Actions().back(),
              (platform::SimAction{platform::SimAction::Switch, editor}));
  });
}

TEST_F(ViewDialog, EnterWithoutASelectedLineSoundsTheWarning) {
  NothingBound();
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
    Enter(dialog);
    EXPECT_EQ(Alarms(), (std::vector<pm::ULONG>{pm::WA_WARNING}));
  });
}

// The Enter key itself, as the list receives it: once per press, also when the list is
// empty or nothing in it is current.
TEST_F(ViewDialog, TheEnterKeyInTheListReportsOnceEvenWithoutALine) {
  // The key press goes to the list widget itself, so its key handling is part of the path, unlike
  // with Enter(). Pump then delivers whatever was posted.
  const auto pressEnter = [](pm::HWND dialog) {
    QWidget* list = platform::win::FindWindow(platform::win::WinWindowFromID(dialog, view_control::kList))->widget;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(list, &press);
    Pump();
  };
  const pm::HWND editor = desktop_.Add({"Editor - notes.txt"});
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
    Select(dialog, 0);  // Alt+A: EDITOR
    pressEnter(dialog);
    EXPECT_TRUE(Alarms().empty());
    // Counting the switches, rather than looking at the last action, shows up a press that is
    // reported twice.
    const auto switches = std::count(desktop_.Actions().begin(), desktop_.Actions().end(),
                                     platform::SimAction{platform::SimAction::Switch, editor});
    EXPECT_EQ(switches, 1) << "one press, one switch";
  });

  NothingBound();
  platform::win::testing::StartRecording();
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
    pressEnter(dialog);
    EXPECT_EQ(Alarms(), (std::vector<pm::ULONG>{pm::WA_WARNING}));
    EXPECT_TRUE(platform::win::FindWindow(dialog)->widget->isVisible()) << "the dialog stays open";
  });
}

TEST_F(ViewDialog, PrintSendsEachLineWithCarriageReturnAndLineFeed) {
  // The shell takes "printer" as $0 and the path as $1, so cat copies the job's input to that
  // file.
  Printer({"/bin/sh", "-c", "cat > \"$1\"", "printer", PrintedPath()});
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) { PrintAndWait(dialog); });
  EXPECT_EQ(Printed(), Padded("Alt+A") + "EDITOR\r\n" + Padded("F1") + "Next toggle session\r\n" +
                           Padded("Ctrl+Shift+0") + "Show the Quarvel window\r\n");
  EXPECT_EQ(Alarms(), (std::vector<pm::ULONG>{pm::WA_NOTE}));
  EXPECT_TRUE(MessageBoxes().empty());

  // The shell empties the file when it opens it for writing, so the text of the first print is
  // gone only if this second job really ran. The new recording drops the first job's WA_NOTE.
  NothingBound();
  platform::win::testing::StartRecording();
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) { PrintAndWait(dialog); });
  EXPECT_EQ(Printed(), "") << "an empty list prints nothing, and still succeeds";
  EXPECT_EQ(Alarms(), (std::vector<pm::ULONG>{pm::WA_NOTE}));
}

TEST_F(ViewDialog, ThePrintedLinesAreTheNamesOwnBytes) {
  // The byte 0xFF is not valid UTF-8, so printing the name as converted text could change it; the
  // same single byte must arrive. The other two bindings are cleared to leave just this line.
  std::strcpy(engine::Engine().definitions.sessname[0].data(), "EDIT\xFFOR");
  engine::Engine().definitions.defs[kF1] = engine::NOTHING;
  engine::Engine().definitions.defs[kCtrlShift0] = engine::NOTHING;
  Printer({"/bin/sh", "-c", "cat > \"$1\"", "printer", PrintedPath()});
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) { PrintAndWait(dialog); });
  EXPECT_EQ(Printed(), Padded("Alt+A") + "EDIT\xFFOR\r\n");
}

TEST_F(ViewDialog, APrintThatFailsSoundsTheErrorAndSaysWhy) {
  // The first command starts, reads all its input and fails with exit code 1; its error output,
  // without the line end, is the reason. The second never starts, so the reason is its path and
  // the system's error text.
  const struct {
    const char* what;
    platform::Command command;
    std::string reason;
  } cases[] = {
      {"no default printer",
       {"/bin/sh", "-c", "cat >/dev/null; echo 'lp: Error - no default destination available.' >&2; exit 1"},
       "lp: Error - no default destination available."},
      {"cannot start", {"/nonexistent/lp"}, "/nonexistent/lp: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Printer(c.command);
    // Each case is expected to give exactly one alarm and one box, so the record starts afresh.
    platform::win::testing::StartRecording();
    Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
      PrintAndWait(dialog);
      EXPECT_TRUE(platform::win::FindWindow(dialog)->widget->isVisible()) << "the dialog stays open";
    });
    EXPECT_EQ(Alarms(), (std::vector<pm::ULONG>{pm::WA_ERROR}));
    ASSERT_EQ(MessageBoxes().size(), 1u);
    EXPECT_EQ(MessageBoxes()[0].text, "The list of keys could not be printed.\n\n" + c.reason);
    EXPECT_EQ(MessageBoxes()[0].caption, "Quarvel");
  }
}

// A print command that hangs holds neither the window nor the program: the dialog goes on
// handling the user while the job runs, and closes; the job is stopped at the end.
TEST_F(ViewDialog, AHungPrintCommandLeavesTheDialogWorking) {
  // exec puts sleep in the place of the shell, so the process that was started is the one that
  // sleeps, and stopping it leaves no child behind.
  Printer({"/bin/sh", "-c", "exec sleep 60"});
  const pm::HWND editor = desktop_.Add({"Editor - notes.txt"});
  EXPECT_EQ(Run(&ViewDlg, kViewDialogTemplate,
                [&](pm::HWND dialog) {
                  Command(dialog, view_control::kPrint);
                  Pump();
                  EXPECT_FALSE(platform::win::WinIsWindowEnabled(
                      platform::win::WinWindowFromID(dialog, view_control::kPrint)))
                      << "one job at a time";
                  Select(dialog, 0);
                  Enter(dialog);
                  ASSERT_FALSE(desktop_.Actions().empty()) << "the list still switches";
                  EXPECT_EQ(desktop_.Actions().back(),
                            (platform::SimAction{platform::SimAction::Switch, editor}));
                  Command(dialog, view_control::kClose);
                  Pump();
                }),
            0u);
  // The alarm comes when a job ends, so silence shows that closing did not wait for it.
  // StopPrintJobs has to come after this check, and keeps the sleep from outlasting the test.
  EXPECT_TRUE(Alarms().empty()) << "the job had not ended";
  StopPrintJobs();
}

TEST_F(ViewDialog, ItsThreeButtonsShowTheirPicturesAndMoveThemWhilePressed) {
  Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND dialog) {
    for (pm::USHORT id : {view_control::kClose, view_control::kPrint, view_control::kHelp}) {
      SCOPED_TRACE(id);
      const pm::HWND button = platform::win::WinWindowFromID(dialog, id);
      ASSERT_NE(button, 0u);
      EXPECT_NE(platform::win::WinQueryWindowPtr(button, pm::QWL_USER), nullptr) << "a pointer is loaded";
      // Drawings made so far are taken out and dropped, so that the two below come from the two
      // messages alone.
      platform::win::testing::TakePointerDraws();
      platform::win::WinSendMsg(button, pm::BM_SETHILITE, 1, 0);
      platform::win::WinSendMsg(button, pm::BM_SETHILITE, 0, 0);
      const auto draws = platform::win::testing::TakePointerDraws();
      ASSERT_EQ(draws.size(), 2u);
      // At rest the picture is drawn at (3, 3). Pressed, x grows by 1 and y falls by 1, which is
      // right and down where y counts from the bottom, as in Presentation Manager.
      EXPECT_EQ(std::make_pair(draws[0].x, draws[0].y), std::make_pair(4, 2)) << "pressed";
      EXPECT_EQ(std::make_pair(draws[1].x, draws[1].y), std::make_pair(3, 3)) << "released";
    }
  });
  EXPECT_EQ(platform::win::testing::LivePointerCount(), 0u) << "the pointers go with the dialog";
}

TEST_F(ViewDialog, CloseEscAndTheWindowsCloseButtonEndItWithZero) {
  // Two cases come as commands, Esc as a virtual key and the last as WM_CLOSE; all four must give
  // the same result, 0.
  const struct {
    const char* what;
    std::function<void(pm::HWND)> act;
  } cases[] = {
      {"Close", [](pm::HWND d) { Command(d, view_control::kClose); }},
      {"Cancel", [](pm::HWND d) { Command(d, pm::DID_CANCEL); }},
      {"Esc", [](pm::HWND d) {
         platform::win::WinSendMsg(d, pm::WM_CHAR, pm::KC_VIRTUALKEY, pm::MpFrom2Short(0, pm::VK_ESC));
       }},
      {"window closed", [](pm::HWND d) { platform::win::WinSendMsg(d, pm::WM_CLOSE, 0, 0); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Run(&ViewDlg, kViewDialogTemplate, [&](pm::HWND d) { c.act(d); Pump(); }), 0u);
  }
  // Other commands, such as the help button's id or OK, leave it open.
  EXPECT_EQ(Run(&ViewDlg, kViewDialogTemplate, [](pm::HWND d) {
              // Run gives 0xDEAD here, not the 0 of the closing cases. Both commands go to one
              // dialog, so if either closed it the result would differ.
              Command(d, view_control::kHelp);
              Command(d, pm::DID_OK);
              Pump();
            }),
            0xDEADu);
}

}  // namespace
}  // namespace quarvel::dialogs
