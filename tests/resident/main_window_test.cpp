// The main window procedure, message by message, on the real window layer.
#include <QImage>
#include <QTest>
#include <QTextBrowser>
#include <QWidget>
#include <thread>

#include "platform/win/frame_window.h"
#include "platform/win/help_instance.h"
#include "platform/win/messages.h"
#include "platform/win/module_resources.h"
#include "platform/win/switch_entry.h"
#include "platform/win/window_pos.h"
#include "platform/win/window_table.h"
#include "resources/qvres.h"
#include "tests/resident/resident_fixture.h"

namespace quarvel::resident::testing {
namespace {

using namespace platform::win;

// Starts the resident program for each test, drives its frame and client windows with messages,
// and checks the widgets, the switch list entry, the help panel, and the recorded posts and
// message boxes. A sent message is handled before WinSendMsg returns, while a posted one waits
// until Pump runs the loop, so the effect of a post shows only after that. SetUp starts the
// recording, and a test starts it again where its counts must begin afresh.
QWidget* WidgetOf(pm::HWND hwnd) { return FindWindow(hwnd)->widget; }

class MainWindowTest : public ResidentTest {
 protected:
  void SetUp() override {
    ResidentTest::SetUp();
    ASSERT_TRUE(Start({"d"}));
    // Handles what the start left in the queue before recording begins, so that it does not run in
    // the middle of a test.
    Pump();
    platform::win::testing::StartRecording();
  }
  // A reference bound before SetUp runs, so the tests see the handles that Start fills in later.
  // It is const, so a test that changes the state goes through Resident() itself.
  const ResidentState& state = Resident();

  // Shown means three things together: neither hidden nor minimized, the size kept in restoreWidth
  // and restoreHeight, and a switch list entry that is visible and can be jumped to.
  void ExpectShown() {
    pm::SWP swp{};
    WinQueryWindowPos(state.frame, &swp);
    EXPECT_EQ(swp.fl & (pm::SWP_HIDE | pm::SWP_MINIMIZE), 0u);
    EXPECT_EQ(swp.cx, state.restoreWidth);
    EXPECT_EQ(swp.cy, state.restoreHeight);
    pm::SWCNTRL entry{};
    WinQuerySwitchEntry(state.switchHandle, &entry);
    EXPECT_EQ(entry.uchVisibility, pm::SWL_VISIBLE);
    EXPECT_EQ(entry.fbJump, pm::SWL_JUMPABLE);
  }
};

TEST_F(MainWindowTest, HideTakesTheWindowOutOfTheSwitchList) {
  WinSendMsg(state.client, pm::WM_COMMAND, 303, 0);
  EXPECT_FALSE(WidgetOf(state.frame)->isVisible());
  pm::SWCNTRL entry{};
  ASSERT_EQ(WinQuerySwitchEntry(state.switchHandle, &entry), 0u);
  EXPECT_EQ(entry.uchVisibility, pm::SWL_INVISIBLE);
  EXPECT_EQ(entry.fbJump, pm::SWL_NOTJUMPABLE);
}

TEST_F(MainWindowTest, ShowMainAlwaysComesBackAtTheStartSize) {
  const struct {
    const char* what;
    void (*before)(const ResidentState&);
  } cases[] = {
      {"hidden", [](const ResidentState& s) { WinSendMsg(s.client, pm::WM_COMMAND, 303, 0); }},
      {"minimized",
       [](const ResidentState& s) { WinSetWindowPos(s.frame, 0, 0, 0, 0, 0, pm::SWP_MINIMIZE); }},
      {"resized", [](const ResidentState& s) { WidgetOf(s.frame)->setFixedSize(90, 60); }},
  };
  // The cases share one window: each later one starts from the shown state that ExpectShown
  // checked for the case before.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.before(state);
    // Posted to the frame, as the hook does: the frame passes it to the client.
    ASSERT_TRUE(WinPostMsg(state.frame, pm::UM_SHOWMAIN, 0, 0));
    Pump();
    ExpectShown();
  }
}

TEST_F(MainWindowTest, PostsFromAnotherThreadArriveOnTheMainThread) {
  WinSendMsg(state.client, pm::WM_COMMAND, 303, 0);
  pm::BOOL posted = pm::kFalse;
  std::thread input([&] { posted = WinPostMsg(state.frame, pm::UM_SHOWMAIN, 0, 0); });
  // Joining before posted is read keeps the two threads from racing on it, and shows that the post
  // returns without waiting for the main loop.
  input.join();
  EXPECT_EQ(posted, pm::kTrue);
  EXPECT_FALSE(WidgetOf(state.frame)->isVisible()) << "nothing runs before the loop does";
  Pump();
  ExpectShown();
  EXPECT_EQ(WinPostMsg(0x80FFFFFF, pm::UM_SHOWMAIN, 0, 0), pm::kFalse) << "no such window";
}

// A restore is asked for only when the frame is being activated, is minimized or hidden, and the
// letters hold no n. The request is a UM_SHOWMAIN posted to the client, so the test counts posts.
TEST_F(MainWindowTest, ActivationRestoresAMinimizedOrHiddenFrameUnlessStartedWithN) {
  const struct {
    pm::ULONG place;  // how the frame is before the activation
    const char* letters;
    pm::MPARAM active;
    bool posts;
  } cases[] = {
      {pm::SWP_MINIMIZE, "", pm::kTrue, true},
      {pm::SWP_HIDE, "", pm::kTrue, true},
      {pm::SWP_MINIMIZE, "n", pm::kTrue, false},
      {pm::SWP_RESTORE | pm::SWP_SHOW, "", pm::kTrue, false},
      {pm::SWP_MINIMIZE, "", pm::kFalse, false},  // being deactivated
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.place) + c.letters);
    // The fourth case needs SWP_RESTORE as well as SWP_SHOW, because the third posts no restore
    // and so leaves the frame minimized.
    WinSetWindowPos(state.frame, 0, 0, 0, 0, 0, c.place);
    std::strcpy(Resident().startupLetters, c.letters);
    // Started after the placing, so that a post caused by WinSetWindowPos is not counted.
    platform::win::testing::StartRecording();
    WinSendMsg(state.client, pm::WM_ACTIVATE, c.active, state.frame);
    EXPECT_EQ(PostsOf(state.client, pm::UM_SHOWMAIN).size(), c.posts ? 1u : 0u);
    EXPECT_STREQ(Resident().startupLetters, "") << "every activation empties the letters";
    // Lets a posted UM_SHOWMAIN run now, or it would change the frame during a later case.
    Pump();
  }
}

// The low 16 bits of the first parameter choose the string: 0x10000 | 4014 gives the same text as
// 4014. The last row depends on the order of the table, as the text it expects is the one left by
// the row before.
TEST_F(MainWindowTest, MessagesShowStringsInMessageBoxes) {
  const struct {
    pm::ULONG msg;
    pm::MPARAM mp1;
    const char* text;
    pm::ULONG style;
  } cases[] = {
      {pm::UM_MESSAGE, 4014, "Help could not be started, so help is not available.", 0x0040},
      {pm::UM_MESSAGE, 0x10000 | 4014, "Help could not be started, so help is not available.", 0x0040},
      {pm::HM_HELPSUBITEM_NOT_FOUND, 0, "There is no help for this item.", 0x0027},
      // A string that does not exist leaves the text as it was.
      {pm::UM_MESSAGE, 3999, "There is no help for this item.", 0x0040},
  };
  for (const auto& c : cases) {
    platform::win::testing::StartRecording();
    WinSendMsg(state.client, c.msg, c.mp1, 0);
    const auto boxes = platform::win::testing::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.text);
    EXPECT_EQ(boxes[0].caption, "Quarvel");
    EXPECT_EQ(boxes[0].style, c.style);
    EXPECT_EQ(boxes[0].owner, state.frame);
  }
}

TEST_F(MainWindowTest, HelpMessagesShowTheirPanels) {
  ASSERT_NE(state.help, 0u);
  const struct {
    pm::ULONG msg;
    pm::ULONG command;
    pm::MPARAM mp1;
    pm::ULONG panel;
  } cases[] = {
      {pm::UM_HELPPANEL, 0, 505, 505},
      {pm::WM_COMMAND, 0, 309, 521},                   // help on using help
      {pm::HM_ERROR, 0, 0, 999},
      {pm::UM_HELPPANEL, 0, 777, 999},                 // a missing panel leads to the error panel
      {pm::WM_SYSCOMMAND, 0, pm::SC_HELPKEYS, 509},    // asks the client: HM_QUERY_KEYS_HELP
      {pm::WM_SYSCOMMAND, 0, pm::SC_HELPEXTENDED, 506},
      {pm::WM_SYSCOMMAND, 0, pm::SC_HELPINDEX, 520},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mp1);
    // System commands go to the frame. For SC_HELPKEYS it asks the client with HM_QUERY_KEYS_HELP,
    // and the answer, 509, is the panel to show.
    WinSendMsg(c.msg == pm::WM_SYSCOMMAND ? state.frame : state.client, c.msg, c.mp1, 0);
    EXPECT_EQ(DisplayedHelpPanel(state.help), c.panel);
  }
  EXPECT_EQ(WinSendMsg(state.client, pm::HM_QUERY_KEYS_HELP, 0, 0), 509u);
}

TEST_F(MainWindowTest, TheHelpWindowIsMadeWhenItsFirstPanelIsShown) {
  ASSERT_NE(state.help, 0u);
  EXPECT_EQ(WidgetOf(state.help), nullptr) << "made at the start, before anything asked for help";
  WinSendMsg(state.client, pm::UM_HELPPANEL, 505, 0);
  QWidget* window = WidgetOf(state.help);
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(window->windowTitle(), QStringLiteral("Quarvel Help"));
  WinSendMsg(state.client, pm::UM_HELPPANEL, 506, 0);
  EXPECT_EQ(WidgetOf(state.help), window) << "one window for every panel";
  EXPECT_EQ(DisplayedHelpPanel(state.help), 506u);
}

// The help window, over a dialog or not, closes with Escape like a dialog does.
TEST_F(MainWindowTest, TheHelpWindowClosesWithEscape) {
  WinSendMsg(state.client, pm::UM_HELPPANEL, 505, 0);
  QWidget* window = WidgetOf(state.help);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(window->isVisible());
  QWidget* browser = window->findChild<QTextBrowser*>();
  ASSERT_NE(browser, nullptr);
  // The key goes to the text browser and not to the window around it, so Escape has to work from
  // the child that shows the panel.
  QTest::keyClick(browser, Qt::Key_Escape);
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(DisplayedHelpPanel(state.help), 0u);
  WinSendMsg(state.client, pm::UM_HELPPANEL, 506, 0);
  EXPECT_TRUE(window->isVisible()) << "and opens again for the next panel";
}

TEST_F(MainWindowTest, HelpForAnItemTheTableDoesNotListIsReported) {
  HelpForItem(state.help, state.frame, 306);
  EXPECT_EQ(DisplayedHelpPanel(state.help), 510u);
  HelpForItem(state.help, state.frame, 4242);
  // One box for the two calls: item 306 leads to panel 510 without a box, so only 4242 is
  // reported.
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "There is no help for this item.");
}

TEST_F(MainWindowTest, CommandsWithoutAnActionDoNothingAndCloseEndsTheLoop) {
  for (pm::MPARAM command : {0u, 4711u, 65535u}) {
    EXPECT_EQ(WinSendMsg(state.client, pm::WM_COMMAND, command, 0), 0u);
  }
  EXPECT_TRUE(WidgetOf(state.frame)->isVisible());
  platform::win::testing::StartRecording();
  WidgetOf(state.frame)->close();  // as the window manager's close button does
  // Closing ends in a WM_QUIT posted to handle 0, which is meant for the loop and not for a
  // window.
  EXPECT_EQ(PostsOf(0, pm::WM_QUIT).size(), 1u);
  EXPECT_TRUE(WidgetOf(state.frame)->isVisible()) << "the procedures, not Qt, end the program";
}

TEST_F(MainWindowTest, PaintStretchesBitmap301OverTheClient) {
  QWidget* client = WidgetOf(state.client);
  const QImage painted = client->grab().toImage();
  ASSERT_FALSE(painted.isNull());
  // Scaled with the aspect ratio ignored, because the bitmap must fill the client even where the
  // proportions differ. The shared pixel format keeps the colours comparable.
  const QImage expected = ResourceImage(Resident().resources, QVRT_BITMAP, 301)
                              .scaled(painted.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(painted.format());
  ASSERT_NE(expected.size(), ResourceImage(Resident().resources, QVRT_BITMAP, 301).size())
      << "the client is not the bitmap's own size, so the stretch is seen";
  // Two opposite corners, one pixel inside the edge, and the middle, so that the check spans the
  // client. Red and blue may each differ by up to 8, so small scaling differences pass.
  for (const QPoint at : {QPoint(1, 1), QPoint(painted.width() - 2, painted.height() - 2),
                          QPoint(painted.width() / 2, painted.height() / 2)}) {
    const QColor got = painted.pixelColor(at);
    const QColor want = expected.pixelColor(at);
    EXPECT_NEAR(got.red(), want.red(), 8) << at.x() << "," << at.y();
    EXPECT_NEAR(got.blue(), want.blue(), 8) << at.x() << "," << at.y();
  }
}

}  // namespace
}  // namespace quarvel::resident::testing
