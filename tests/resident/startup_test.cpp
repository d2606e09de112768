// The start-up steps: what the letters change, the posts of window creation, the error
// exit without QVRES, the second copy, the start by the session, and the end steps.
#include <QImage>
#include <QWidget>
#include <cstring>
#include <filesystem>
#include <string>

#include "hook/engine/definition_profile.h"
#include "hook/engine/qvhook.h"
#include "platform/profile/profile.h"
#include "platform/system/modules_testing.h"
#include "platform/win/frame_window.h"
#include "platform/win/menu_window.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/switch_entry.h"
#include "platform/win/window_pos.h"
#include "platform/win/window_table.h"
#include "resident/program_entry.h"
#include "platform/system/single_instance.h"
#include "tests/resident/resident_fixture.h"

namespace quarvel::resident::testing {
namespace {

using namespace platform::win;
using platform::SingleInstance;

// The result of FindWindow is used unchecked, so the handle must belong to a living window; for a
// destroyed one FindWindow gives null.
QWidget* WidgetOf(pm::HWND hwnd) { return FindWindow(hwnd)->widget; }

// The posts are compared with their order: on a first start the command that opens the key
// definitions comes before the welcome help. With the letter d no profile is read, so its absence
// is not taken for a first start.
TEST_F(ResidentTest, CreationPostsFollowTheLettersAndTheProfile) {
  const struct {
    std::vector<const char*> args;
    bool writeProfileFirst;
    std::vector<std::pair<pm::ULONG, pm::MPARAM>> posts;  // to the client, in order
  } cases[] = {
      {{}, false, {{pm::WM_COMMAND, 306}, {pm::UM_HELPPANEL, 505}}},  // first start
      {{"-d"}, false, {}},                                             // no profile read
      {{}, true, {}},                                                  // complete profile
      {{"?"}, true, {{pm::UM_HELPPANEL, 506}}},
      {{"/D?"}, false, {{pm::UM_HELPPANEL, 506}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // The framework has already run SetUp once, so each round first ends the previous set-up and
    // then makes a new one. Without this, a profile or posts from one case would count in the
    // next.
    TearDown();
    SetUp();
    // wpro writes the complete profile, so it must run after SetUp and before Start, which looks
    // for it.
    if (c.writeProfileFirst) {
      ASSERT_EQ(wpro(), 0);
    }
    ASSERT_TRUE(Start(c.args));
    std::vector<std::pair<pm::ULONG, pm::MPARAM>> posts;
    for (const auto& post : platform::win::testing::Posts()) {
      // Only posts to the client are compared; those to other windows may change without breaking
      // the cases.
      if (post.hwnd == Resident().client) posts.emplace_back(post.msg, post.mp1);
    }
    EXPECT_EQ(posts, c.posts);
  }
}

TEST_F(ResidentTest, InstallsTheHookBeforeTheWindowAndReleasesItAtTheEnd) {
  ASSERT_TRUE(Start({"d"}));
  EXPECT_EQ(hook_.installs, 1);
  EXPECT_EQ(hook_.releases, 0);
  // The handle is copied while the window still lives, because the lookup after FinishResident
  // needs it.
  const pm::HWND frame = Resident().frame;
  FinishResident(hook_);
  EXPECT_EQ(hook_.releases, 1);
  EXPECT_EQ(FindWindow(frame), nullptr) << "the frame is destroyed";
}

// The expected size is worked out from the same text measured here, so the test holds with
// whatever font is present. The height is eleven tenths of the width in whole numbers: a width of
// 255 gives 2805 / 10 = 280.
TEST_F(ResidentTest, SizeComesFromTheSizingTextAndTwoBorders) {
  ASSERT_TRUE(Start({"d"}));
  const ResidentState& state = Resident();
  const pm::HPS hps = WinGetPS(state.client);
  // With DT_QUERYEXTENT nothing is drawn; the rectangle goes in as the room available and comes
  // back as the extent of the text.
  pm::RECTL extent{0, 0, 640, 480};
  WinDrawText(hps, -1, "Quarvel - hot keys for the whole desktop", &extent, 0, 0,
              pm::DT_QUERYEXTENT | pm::DT_BOTTOM);
  WinReleasePS(hps);
  // If the text measured as nothing, the comparisons below could agree on a meaningless size.
  ASSERT_GT(extent.xRight, 100) << "the text has a real width";
  EXPECT_EQ(extent.yBottom, 0) << "DT_BOTTOM keeps the bottom";
  const pm::LONG width = extent.xRight + 2 * WinQuerySysValue(pm::HWND_DESKTOP, pm::SV_CXBORDER);
  EXPECT_EQ(state.restoreWidth, width);
  EXPECT_EQ(state.restoreHeight, width * 11 / 10);
  pm::SWP swp{};
  WinQueryWindowPos(state.frame, &swp);
  EXPECT_EQ(swp.cx, state.restoreWidth);
  EXPECT_EQ(swp.cy, state.restoreHeight);
  EXPECT_EQ(swp.fl & (pm::SWP_HIDE | pm::SWP_MINIMIZE), 0u);
  EXPECT_EQ(state.startFlags, 0x000Du);
  // The frame's own window words must hold the same restore size as the resident state.
  EXPECT_EQ(WinQueryWindowUShort(state.frame, pm::QWS_CXRESTORE), state.restoreWidth);
}

// A hidden start clears the stored letters while a minimized one keeps them. The switch list
// follows: the hidden window's entry is invisible, the minimized one's stays visible.
TEST_F(ResidentTest, HiddenAndMinimizedStarts) {
  const struct {
    const char* letters;
    pm::ULONG state;  // SWP_HIDE or SWP_MINIMIZE
    pm::ULONG visibility;
    bool lettersKept;
  } cases[] = {
      {"dh", pm::SWP_HIDE, pm::SWL_INVISIBLE, false},
      {"dhn", pm::SWP_HIDE, pm::SWL_INVISIBLE, false},  // h wins; n has no further effect
      {"dn", pm::SWP_MINIMIZE, pm::SWL_VISIBLE, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.letters);
    TearDown();
    SetUp();
    ASSERT_TRUE(Start({c.letters}));
    pm::SWP swp{};
    WinQueryWindowPos(Resident().frame, &swp);
    EXPECT_NE(swp.fl & c.state, 0u);
    pm::SWCNTRL entry{};
    ASSERT_EQ(WinQuerySwitchEntry(Resident().switchHandle, &entry), 0u);
    EXPECT_EQ(entry.uchVisibility, c.visibility);
    EXPECT_STREQ(entry.szSwtitle, "Quarvel");
    EXPECT_EQ(Resident().startupLetters[0] != '\0', c.lettersKept);
  }
}

TEST_F(ResidentTest, SystemMenuLosesTheItemsTheWindowDoesNotOffer) {
  ASSERT_TRUE(Start({"d"}));
  const pm::HWND sysmenu = WinWindowFromID(Resident().frame, pm::FID_SYSMENU);
  // MenuItemAction gives null for an item that is not in the menu, so these must be removed, not
  // just disabled.
  for (pm::ULONG gone : {pm::SC_RESTORE, pm::SC_SIZE, pm::SC_MAXIMIZE, pm::SC_HIDE}) {
    EXPECT_EQ(MenuItemAction(sysmenu, gone), nullptr) << gone;
  }
  EXPECT_NE(MenuItemAction(sysmenu, pm::SC_MINIMIZE), nullptr);
  EXPECT_NE(MenuItemAction(sysmenu, pm::SC_CLOSE), nullptr);
  const pm::HWND menu = WinWindowFromID(Resident().frame, pm::FID_MENU);
  ASSERT_NE(MenuItemAction(menu, 309), nullptr);
  EXPECT_TRUE(MenuItemAction(menu, 309)->isEnabled()) << "help exists, so its items stay";
}

TEST_F(ResidentTest, WithoutQvresTheErrorIsShownAndNothingInstalled) {
  // With no folder to search, QVRES cannot be loaded. The message must then come from the program
  // itself, since the string table is in the missing module.
  platform::testing::SetModuleSearchFolders({});
  EXPECT_FALSE(Start({}));
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Error loading DLLs. OS2 error string: <QVRES>.\nCheck for proper installation. "
            "Quarvel cannot start.");
  EXPECT_EQ(boxes[0].caption, "Quarvel/2");
  EXPECT_EQ(boxes[0].style, 0x0040u);
  EXPECT_EQ(boxes[0].owner, pm::HWND_DESKTOP);
  EXPECT_EQ(hook_.installs, 0);
  EXPECT_EQ(Resident().frame, 0u);
}

TEST_F(ResidentTest, ASecondCopyWakesTheFirstAndEnds) {
  // The name must be the one Start claims, or both would be first. Here the test plays the running
  // copy, and AcceptWakeUps counts the one wake-up the refused start sent.
  SingleInstance first(":0");
  ASSERT_EQ(first.Claim(), SingleInstance::Role::kFirst);
  EXPECT_FALSE(Start({}));
  EXPECT_EQ(hook_.installs, 0);
  EXPECT_EQ(first.AcceptWakeUps(), 1);
}

// A lock file that cannot be opened (here a folder in its place) leaves no way to tell
// whether a copy runs: the program does not start, and says which file is in the way.
TEST_F(ResidentTest, ALockFileThatCannotBeOpenedStopsTheStartAndIsNamed) {
  // The file name ends in the instance name ":0". create_directory makes only the last folder, so
  // the run folder must exist by now.
  const std::string lock = folder_ + "/run/HOTKEYSEM-:0.lock";
  ASSERT_TRUE(std::filesystem::create_directory(lock));
  EXPECT_FALSE(Start({}));
  EXPECT_EQ(hook_.installs, 0);
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Quarvel cannot start"), std::string::npos) << boxes[0].text;
  EXPECT_NE(boxes[0].text.find(lock), std::string::npos) << boxes[0].text;
  // Only the error bits are tested, so the box may carry other style bits too.
  EXPECT_EQ(boxes[0].style & pm::MB_ERROR, pm::MB_ERROR);
}

TEST_F(ResidentTest, AWakeUpShowsTheHiddenWindow) {
  ASSERT_TRUE(Start({"dh"}));
  SingleInstance second(":0");
  ASSERT_EQ(second.Claim(), SingleInstance::Role::kWoken);
  // The wake-up arrives through the event loop, perhaps not in the first round. Twenty rounds
  // bound the wait, and the check below fails if the window never shows.
  for (int i = 0; i < 20 && !WidgetOf(Resident().frame)->isVisible(); ++i) Pump();
  EXPECT_TRUE(WidgetOf(Resident().frame)->isVisible());
}

// A profile that holds the definitions but misses the other items: a start by hand then
// opens the key definition dialog, as on a first start.
void WriteDefinitionsOnly() {
  const std::string path = engine::DefinitionProfilePath();
  const pm::HINI hini = platform::PrfOpenProfile(0, path.c_str());
  // A failed assertion leaves only this helper, not the test that called it. This one keeps the
  // definitions from being written to HINI_PROFILE instead of the file.
  ASSERT_NE(hini, platform::HINI_PROFILE);
  engine::DefinitionSet set{};
  set.defs[339] = engine::HOTVIEW;
  // Only the definitions item is written; the rest of the set stays out of the profile, which
  // makes it incomplete.
  ASSERT_TRUE(platform::PrfWriteProfileData(hini, engine::kProfileApp, engine::item::kDefs,
                                            set.defs.data(), sizeof set.defs));
  ASSERT_TRUE(platform::PrfCloseProfile(hini));
}

// With --autostart the profile decides: without one the program ends before it makes anything,
// with definitions alone it runs hidden and asks nothing. The last case shows that the same
// incomplete profile does post the dialog and the help when started by hand.
TEST_F(ResidentTest, AStartByTheSessionRunsHiddenOnlyWithDefinitions) {
  enum class Profile { kNone, kDefinitionsOnly, kComplete };
  const struct {
    Profile profile;
    std::vector<const char*> args;
    bool starts;
    bool hidden;
    std::vector<pm::ULONG> clientPosts;  // the messages posted to the client at the start
  } cases[] = {
      {Profile::kNone, {"--autostart"}, false, false, {}},  // never set up: nothing at all
      {Profile::kDefinitionsOnly, {"--autostart"}, true, true, {}},  // no dialog
      {Profile::kComplete, {"--autostart"}, true, true, {}},
      {Profile::kComplete, {"n", "--autostart"}, true, true, {}},  // hidden wins, as h does
      // Started by hand, the same profile opens the dialog with the welcome help.
      {Profile::kDefinitionsOnly, {"h"}, true, true, {pm::WM_COMMAND, pm::UM_HELPPANEL}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + " profile " +
                 std::to_string(static_cast<int>(c.profile)));
    TearDown();
    SetUp();
    if (c.profile == Profile::kDefinitionsOnly) WriteDefinitionsOnly();
    if (c.profile == Profile::kComplete) {
      ASSERT_EQ(wpro(), 0);
    }
    EXPECT_EQ(Start(c.args), c.starts);
    // A refused start leaves no frame to query, so the round ends after checking that no hook and
    // no configuration folder came about.
    if (!c.starts) {
      EXPECT_EQ(hook_.installs, 0);
      EXPECT_FALSE(std::filesystem::exists(folder_ + "/config")) << "nothing is made";
      continue;
    }
    pm::SWP swp{};
    WinQueryWindowPos(Resident().frame, &swp);
    EXPECT_EQ((swp.fl & pm::SWP_HIDE) != 0, c.hidden);
    // The message numbers are enough here; their parameters are compared in the test of the
    // creation posts.
    std::vector<pm::ULONG> posts;
    for (const auto& post : platform::win::testing::Posts()) {
      if (post.hwnd == Resident().client) posts.push_back(post.msg);
    }
    EXPECT_EQ(posts, c.clientPosts);
  }
}

// Until the user asks for the window, what a box would say only goes to standard error.
TEST_F(ResidentTest, AStartByTheSessionShowsNoBoxUntilTheWindowIsAskedFor) {
  // Without a profile the start by the session would be refused, and there would be no client to
  // post to.
  ASSERT_EQ(wpro(), 0);
  ASSERT_TRUE(Start({"--autostart"}));
  constexpr pm::ULONG kHookMismatchString = 4017;
  WinPostMsg(Resident().client, pm::UM_MESSAGE, kHookMismatchString, 0);
  Pump();
  EXPECT_TRUE(platform::win::testing::MessageBoxes().empty());
  // Posts are delivered in order, so the window is asked for before the second message arrives.
  // One box at the end also shows that the first message was not kept and shown late.
  WinPostMsg(Resident().client, pm::UM_SHOWMAIN, 0, 0);
  WinPostMsg(Resident().client, pm::UM_MESSAGE, kHookMismatchString, 0);
  Pump();
  EXPECT_EQ(platform::win::testing::MessageBoxes().size(), 1u);
}

TEST_F(ResidentTest, WithoutQvresAStartByTheSessionShowsNoBox) {
  // The profile must exist, or the start would end for lack of one and the missing module would
  // never be reached.
  ASSERT_EQ(wpro(), 0);
  platform::testing::SetModuleSearchFolders({});
  EXPECT_FALSE(Start({"--autostart"}));
  EXPECT_TRUE(platform::win::testing::MessageBoxes().empty());
  EXPECT_EQ(hook_.installs, 0);
}

TEST_F(ResidentTest, AStartByTheSessionLeavesARunningCopyAlone) {
  ASSERT_EQ(wpro(), 0);
  SingleInstance first(":0");
  ASSERT_EQ(first.Claim(), SingleInstance::Role::kFirst);
  EXPECT_FALSE(Start({"--autostart"}));
  EXPECT_EQ(hook_.installs, 0);
  // A start by hand in the same situation sends one wake-up; this one must send none.
  EXPECT_EQ(first.AcceptWakeUps(), 0) << "the running copy's window stays as it is";
}

}  // namespace
}  // namespace quarvel::resident::testing
