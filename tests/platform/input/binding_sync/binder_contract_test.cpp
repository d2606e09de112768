#include "tests/platform/input/binding_sync/binder_contract.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/platform/input/binding_sync/capture_driver.h"

namespace quarvel::platform::input::testing {
namespace {

// Key indexes and codes of the letter keys with Ctrl+Shift, and Alt+E.
constexpr CaptureKey kSentinel{10, 0x1E06};  // always wanted: a press of it ends a check
constexpr CaptureKey kFirst{11, 0x3006};
constexpr CaptureKey kSecond{12, 0x2E06};
constexpr CaptureKey kUsers{13, 0x2006};
constexpr CaptureKey kAltE{14, 0x1201};

class Contract {
 public:
  explicit Contract(ContractDesktop& desktop) : desktop_(desktop) {}

  void Start() {
    std::string error;
    ASSERT_TRUE(driver.Start(desktop_.MakeBinder(), &error)) << error;
  }

  // Presses each combination, then the sentinel, and returns the combinations the hook
  // got in between, once the sentinel has arrived.
  std::vector<std::uint16_t> PressedThrough(const std::vector<std::uint16_t>& codes) {
    const std::size_t before = driver.Presses().size();
    for (const std::uint16_t code : codes) desktop_.Press(code);
    desktop_.Press(kSentinel.code);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::vector<RecordedPress> presses = driver.Presses();
      std::vector<std::uint16_t> got;
      for (std::size_t i = before; i < presses.size(); ++i) {
        if (presses[i].keyCode == kSentinel.code) return got;
        got.push_back(presses[i].keyCode);
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ADD_FAILURE() << "the sentinel never arrived";
        return got;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }

  // After a change the capture hears of by itself (a reload), presses the sentinel
  // until it works again.
  void WaitUntilSentinelWorks() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
      const std::size_t before = driver.Presses().size();
      desktop_.Press(kSentinel.code);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      if (driver.Presses().size() > before) return;
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the chords never came back";
    }
  }

  CaptureDriver driver;

 private:
  ContractDesktop& desktop_;
};

using Codes = std::vector<std::uint16_t>;

TEST_P(BinderContract, BindsExactlyTheKeysThatActAndFollowsEveryChange) {
  Contract contract(*desktop_);
  contract.driver.Want({kSentinel, kFirst, kAltE});
  ASSERT_NO_FATAL_FAILURE(contract.Start());
  EXPECT_EQ(contract.PressedThrough({kFirst.code, kSecond.code, kAltE.code}),
            (Codes{kFirst.code, kAltE.code}));

  contract.driver.Want({kSentinel, kSecond});  // first unbound, second bound
  contract.driver.Capture()->Resync();
  EXPECT_EQ(contract.PressedThrough({kFirst.code, kSecond.code, kAltE.code}), Codes{kSecond.code});
}

TEST_P(BinderContract, TheUsersOwnChordIsLeftAloneAndReportedOnceAtStart) {
  desktop_->TakeByUser(kUsers.code);
  Contract contract(*desktop_);
  contract.driver.Want({kSentinel});
  contract.driver.Define({kUsers});  // defined, not acting yet (its window is missing)
  ASSERT_NO_FATAL_FAILURE(contract.Start());
  EXPECT_EQ(contract.driver.ReportsWith("key13 is bound by"), 1) << "at start, with its name";

  contract.driver.Want({kSentinel, kUsers});  // now it would act
  contract.driver.Capture()->Resync();
  contract.driver.Want({kSentinel, kUsers, kFirst});
  contract.driver.Capture()->Resync();
  EXPECT_EQ(contract.PressedThrough({kUsers.code, kFirst.code}), Codes{kFirst.code});
  EXPECT_EQ(contract.driver.ReportsWith("is bound by"), 1) << "once";
}

TEST_P(BinderContract, ChangesMadeInAnotherModeActOnceTheUserIsBack) {
  Contract contract(*desktop_);
  contract.driver.Want({kSentinel, kFirst});
  ASSERT_NO_FATAL_FAILURE(contract.Start());
  desktop_->EnterOtherMode();
  contract.driver.Want({kSentinel, kSecond});  // windows change while the user is there
  contract.driver.Capture()->Resync();
  desktop_->LeaveOtherMode();
  contract.driver.Capture()->Resync();
  contract.WaitUntilSentinelWorks();
  EXPECT_EQ(contract.PressedThrough({kFirst.code, kSecond.code}), Codes{kSecond.code});
  EXPECT_EQ(contract.driver.ReportsWith("refused"), 0);
}

TEST_P(BinderContract, AReloadBindsEverythingAnewAndReadsTheUsersChordsAgain) {
  Contract contract(*desktop_);
  contract.driver.Want({kSentinel, kFirst, kUsers});
  ASSERT_NO_FATAL_FAILURE(contract.Start());
  ASSERT_EQ(contract.PressedThrough({kFirst.code, kUsers.code}), (Codes{kFirst.code, kUsers.code}));

  desktop_->TakeByUser(kUsers.code);  // the user's new configuration binds it
  desktop_->Reload();
  contract.WaitUntilSentinelWorks();
  EXPECT_EQ(contract.PressedThrough({kFirst.code, kUsers.code}), Codes{kFirst.code});
  EXPECT_EQ(contract.driver.ReportsWith("key13 is bound by"), 1);
}

TEST_P(BinderContract, TheEndReleasesEveryChord) {
  {
    Contract contract(*desktop_);
    contract.driver.Want({kSentinel, kFirst, kAltE});
    ASSERT_NO_FATAL_FAILURE(contract.Start());
    ASSERT_EQ(contract.PressedThrough({kFirst.code}), Codes{kFirst.code});
  }
  // A second capture on the same desktop, holding only the sentinel: a chord left bound
  // by the first would still be pressed.
  constexpr CaptureKey kOtherSentinel{20, kSentinel.code};
  Contract contract(*desktop_);
  contract.driver.Want({kOtherSentinel});
  ASSERT_NO_FATAL_FAILURE(contract.Start());
  EXPECT_EQ(contract.PressedThrough({kFirst.code, kAltE.code}), Codes{});
}

TEST_P(BinderContract, EachPressReachesTheHookOnceAfterTheWindowsWereSynced) {
  Contract contract(*desktop_);
  contract.driver.Want({kSentinel, kFirst});
  ASSERT_NO_FATAL_FAILURE(contract.Start());
  EXPECT_EQ(contract.PressedThrough({kFirst.code, kFirst.code, kFirst.code}),
            (Codes{kFirst.code, kFirst.code, kFirst.code}));
  const std::vector<RecordedPress> presses = contract.driver.Presses();
  for (std::size_t i = 1; i < presses.size(); ++i) {
    EXPECT_GT(presses[i].syncsBefore, presses[i - 1].syncsBefore) << "press " << i;
  }
}

}  // namespace
}  // namespace quarvel::platform::input::testing
