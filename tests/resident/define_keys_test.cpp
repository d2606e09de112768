// Command 306: the key definitions dialog from the main window, and what OK and Cancel
// leave in the profile.
#include <QAbstractButton>
#include <QListWidget>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "hook/engine/definition_profile.h"
#include "hook/engine/engine_state.h"
#include "platform/profile/profile_lock.h"
#include "platform/system/boot_drive.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_defs.h"
#include "platform/win/frame_window.h"
#include "platform/win/help_instance.h"
#include "platform/win/messages.h"
#include "platform/win/window_table.h"
#include "resident/define_keys.h"
#include "resident/main_window_proc.h"
#include "tests/resident/resident_fixture.h"

namespace quarvel::resident::testing {
namespace {

using namespace platform::win;

class DefineKeysTest : public ResidentTest {
 protected:
  void SetUp() override {
    ResidentTest::SetUp();
    engine::ResetEngine();  // the built-in definitions, whatever an earlier test kept
    ASSERT_TRUE(Start({"d"}));
    Pump();
    platform::win::testing::StartRecording(pm::MBID_YES);
    profile_ = *platform::MapDrivePath(engine::DefinitionProfilePath());
  }

  static pm::HWND OpenDialog() {
    for (pm::HWND hwnd : AllWindows()) {
      if (FindWindow(hwnd)->kind == WindowKind::kDialog) return hwnd;
    }
    return 0;
  }

  // Gives command 306; `inside` runs in the dialog's loop with the dialog.
  void DefineKeys(const std::function<void(pm::HWND)>& inside) {
    bool ran = false;
    QTimer::singleShot(0, [&] {
      ran = true;
      const pm::HWND dialog = OpenDialog();
      ASSERT_NE(dialog, 0u) << "the dialog runs while the command waits";
      EXPECT_EQ(FindWindow(dialog)->owner, Resident().frame);
      inside(dialog);
    });
    EXPECT_EQ(WinSendMsg(Resident().client, pm::WM_COMMAND, kCmdDefineKeys, 0), 0u);
    EXPECT_TRUE(ran);
    EXPECT_EQ(OpenDialog(), 0u) << "the dialog is gone when the command returns";
  }

  static void Bind(pm::HWND dialog, int key, int function) {
    WinSendDlgItemMsg(dialog, 432, pm::LM_SELECTITEM, static_cast<pm::MPARAM>(key), pm::kTrue);
    WinSendDlgItemMsg(dialog, 431, pm::LM_SELECTITEM, static_cast<pm::MPARAM>(function), pm::kTrue);
  }

  std::string profile_;
};

TEST_F(DefineKeysTest, OkWritesTheProfileWithTheNewBinding) {
  DefineKeys([](pm::HWND dialog) {
    Bind(dialog, 21, engine::MINALL);
    WinPostMsg(dialog, pm::WM_COMMAND, pm::DID_OK, 0);
  });
  engine::DefinitionSet stored = engine::BuiltInDefinitions();
  ASSERT_EQ(engine::ReadDefinitionProfile(stored, Resident().hab), 0) << "all nine items were written";
  EXPECT_EQ(stored.defs[21], engine::MINALL);
  EXPECT_TRUE(platform::win::testing::MessageBoxes().empty());
}

// Another program (qvsetup) changes the profile while the dialog is open: OK keeps that
// change, in the file and in force, and where both changed the same key the dialog's
// choice stands and the message names the key.
TEST_F(DefineKeysTest, OkKeepsAChangeMadeMeanwhileAndNamesTheKeysBothChanged) {
  DefineKeys([this](pm::HWND dialog) {
    Bind(dialog, 21, engine::MINALL);
    engine::DefinitionSet other = engine::BuiltInDefinitions();
    other.defs[21] = engine::RESALL;
    other.defs[22] = engine::MAXALL;
    ASSERT_EQ(engine::WriteDefinitionProfile(other, 0, profile_), 0);
    WinPostMsg(dialog, pm::WM_COMMAND, pm::DID_OK, 0);
  });
  engine::DefinitionSet stored = engine::BuiltInDefinitions();
  ASSERT_EQ(engine::ReadDefinitionProfile(stored, Resident().hab), 0);
  EXPECT_EQ(stored.defs[21], engine::MINALL) << "the dialog's choice stands";
  EXPECT_EQ(stored.defs[22], engine::MAXALL) << "the other program's change was lost";
  {
    const engine::EngineLockGuard guard(engine::EngineLock());
    EXPECT_EQ(engine::Engine().definitions.defs[22], engine::MAXALL) << "not in force";
  }
  char keyName[84] = {};
  ASSERT_GT(platform::WinLoadString(Resident().hab, Resident().resources, 6021, sizeof keyName, keyName), 0);
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(std::string("your choices were kept: ") + keyName + "."), std::string::npos)
      << boxes[0].text;
}

// Another program holds the profile's lock (qvsetup waiting for its text): OK waits at most
// 2 s, and meanwhile a key press could always take the engine lock. Then the message says
// why nothing was saved, and the dialog's definitions stay in force.
TEST_F(DefineKeysTest, OkWaitsForAnotherProgramAWhileAndTheKeyboardNeverWaits) {
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    const platform::ProfileLock lock(profile_.c_str());
    holding = true;
    for (int i = 0; i < 500 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  while (!holding) std::this_thread::yield();
  std::atomic<bool> probing{true};
  std::atomic<int> probes{0};
  std::atomic<int> locked{0};
  // A key press takes the engine lock for itself; the dialog holds it for one message at a
  // time, so a probe may have to try for a moment, never for long.
  std::thread prober([&] {
    while (probing) {
      ++probes;
      const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
      while (std::chrono::steady_clock::now() < giveUp) {
        if (engine::EngineLock().try_lock()) {
          engine::EngineLock().unlock();
          ++locked;
          break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  });
  DefineKeys([](pm::HWND dialog) {
    Bind(dialog, 21, engine::MINALL);
    WinPostMsg(dialog, pm::WM_COMMAND, pm::DID_OK, 0);
  });
  const bool heldMeanwhile = !release;
  probing = false;
  prober.join();
  release = true;
  holder.join();
  EXPECT_TRUE(heldMeanwhile) << "OK waited until the other program let go";
  EXPECT_EQ(locked.load(), probes.load()) << "a key press would have waited";
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("another program is changing the profile"), std::string::npos)
      << boxes[0].text;
  EXPECT_EQ(boxes[0].style & pm::MB_ERROR, pm::MB_ERROR);
  EXPECT_FALSE(std::filesystem::exists(profile_)) << "nothing was written";
  const engine::EngineLockGuard guard(engine::EngineLock());
  EXPECT_EQ(engine::Engine().definitions.defs[21], engine::MINALL);
}

TEST_F(DefineKeysTest, CancelWritesNothingAndPutsTheBindingBack) {
  {
    const engine::EngineLockGuard guard(engine::EngineLock());
    engine::Engine().definitions.defs[21] = engine::NOTHING;
  }
  DefineKeys([](pm::HWND dialog) {
    Bind(dialog, 21, engine::MINALL);
    WinPostMsg(dialog, pm::WM_COMMAND, pm::DID_CANCEL, 0);
  });
  EXPECT_FALSE(std::filesystem::exists(profile_));
  const engine::EngineLockGuard guard(engine::EngineLock());
  EXPECT_EQ(engine::Engine().definitions.defs[21], engine::NOTHING);
}

TEST_F(DefineKeysTest, AProfileThatCannotBeWrittenIsReportedWithItsFileAndReason) {
  // A file where the profile's folder should be: no one can write there.
  const std::filesystem::path folder = std::filesystem::path(profile_).parent_path();
  // (The running program has made the folder to watch it; it goes first.)
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder.parent_path());
  std::ofstream(folder.string()) << "in the way\n";
  ASSERT_TRUE(std::filesystem::is_regular_file(folder));
  DefineKeys([](pm::HWND dialog) { WinPostMsg(dialog, pm::WM_COMMAND, pm::DID_OK, 0); });
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(profile_), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].text.find("%s"), std::string::npos) << boxes[0].text;
  EXPECT_EQ(boxes[0].owner, Resident().frame);
  EXPECT_EQ(boxes[0].style & pm::MB_ERROR, pm::MB_ERROR);
}

// The help of each dialog of the menu: its help button and F1 show the dialog's own
// panel, with the dialog still open.
TEST_F(DefineKeysTest, EachDialogsHelpShowsItsOwnPanel) {
  const struct {
    pm::ULONG command;
    pm::ULONG panel;
    bool helpButton;  // the product dialog has none
  } cases[] = {
      {kCmdDefineKeys, 540, true},
      {kCmdViewKeys, 570, true},
      {kCmdProduct, 571, false},
  };
  ASSERT_NE(Resident().help, 0u);
  for (const auto& c : cases) {
    for (const bool byButton : {true, false}) {
      if (byButton && !c.helpButton) continue;
      SCOPED_TRACE(std::to_string(c.command) + (byButton ? " help button" : " F1"));
      // The user closed the help before (its window is made when a panel is first shown).
      if (QWidget* help = FindWindow(Resident().help)->widget) help->hide();
      ASSERT_EQ(DisplayedHelpPanel(Resident().help), 0u);
      pm::ULONG shown = 0;
      bool stillOpen = false;
      QTimer::singleShot(0, [&] {
        const pm::HWND dialog = OpenDialog();
        ASSERT_NE(dialog, 0u);
        if (byButton) {
          qobject_cast<QAbstractButton*>(FindWindow(WinWindowFromID(dialog, 404))->widget.data())->click();
        } else {
          WinSendMsg(dialog, pm::WM_CHAR, pm::KC_VIRTUALKEY, pm::MpFrom2Short(0, pm::VK_F1));
        }
        Pump();
        shown = DisplayedHelpPanel(Resident().help);
        stillOpen = OpenDialog() == dialog;
        WinPostMsg(dialog, pm::WM_COMMAND, pm::DID_CANCEL, 0);
      });
      WinSendMsg(Resident().client, pm::WM_COMMAND, c.command, 0);
      EXPECT_EQ(shown, c.panel);
      EXPECT_TRUE(stillOpen);
      EXPECT_EQ(OpenDialog(), 0u);
    }
  }
}

TEST(SaveFailedText, FillsFileAndReasonAndLeavesOtherPercentSignsAlone) {
  EXPECT_EQ(SaveFailedText("In %s: %s (100%)", "/p/Q.INI", "No space"), "In /p/Q.INI: No space (100%)");
  EXPECT_EQ(SaveFailedText("No places", "/p", "r"), "No places");
  EXPECT_EQ(SaveFailedText("%s: %s", "%s", "r"), "%s: r") << "a file named %s is not filled in again";
}

}  // namespace
}  // namespace quarvel::resident::testing
