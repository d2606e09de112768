// What the capture does with the outcomes a desktop can give, on the in-memory desktop.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/platform/input/binding_sync/capture_driver.h"
#include "tests/platform/input/binding_sync/fake_chord_desktop.h"

namespace quarvel::platform::input::testing {
namespace {

constexpr CaptureKey kFirst{10, 0x1E06};
constexpr CaptureKey kSecond{11, 0x3006};
constexpr CaptureKey kThird{12, 0x2E06};

using Bound = std::map<std::uint16_t, int>;

template <typename Predicate>
bool Eventually(Predicate predicate) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!predicate()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

class BindingSyncCaptureTest : public ::testing::Test {
 protected:
  void Start() {
    std::string error;
    ASSERT_TRUE(driver_.Start(desktop_.MakeBinder(), &error)) << error;
  }
  FakeChordDesktop desktop_;
  CaptureDriver driver_;
};

TEST_F(BindingSyncCaptureTest, ARefusedChangeIsReportedOnceAndTriedAgainUntilItHolds) {
  desktop_.RefuseNext(3);  // both changes, then the first once more
  driver_.Want({kFirst, kSecond});
  ASSERT_NO_FATAL_FAILURE(Start());
  // Nothing else changes: the retry alone must bring it in.
  EXPECT_TRUE(Eventually([&] { return desktop_.Bound() == Bound{{kFirst.code, 10}, {kSecond.code, 11}}; }));
  EXPECT_EQ(driver_.ReportsWith("refused to change the binding of key10"), 1) << "refused twice";
  EXPECT_EQ(driver_.ReportsWith("refused"), 2);
  // The record followed each answer: what is held is unbound, nothing more is refused.
  driver_.Want({});
  driver_.Capture()->Resync();
  EXPECT_EQ(desktop_.Bound(), Bound{});
}

TEST_F(BindingSyncCaptureTest, AfterADeferredChangeNothingIsAppliedUntilTheDesktopIsReady) {
  driver_.Want({kFirst});
  ASSERT_NO_FATAL_FAILURE(Start());
  desktop_.EnterOtherMode();
  driver_.Want({kFirst, kSecond});
  driver_.Capture()->Resync();
  const int applies = desktop_.Applies();
  driver_.Want({kFirst, kSecond, kThird});
  driver_.Capture()->Resync();
  EXPECT_EQ(desktop_.Applies(), applies) << "waits for Ready";
  desktop_.LeaveOtherMode();
  EXPECT_TRUE(Eventually([&] {
    return desktop_.Bound() == Bound{{kFirst.code, 10}, {kSecond.code, 11}, {kThird.code, 12}};
  }));
  EXPECT_EQ(driver_.ReportsWith("refused"), 0);
}

TEST_F(BindingSyncCaptureTest, AChordTakenMeanwhileIsReportedOnceAndNotTriedAgain) {
  driver_.Want({kFirst});
  driver_.Define({kSecond});
  ASSERT_NO_FATAL_FAILURE(Start());
  desktop_.TakeByUser(kSecond.code);  // after the start's look at who holds what
  driver_.Want({kFirst, kSecond});
  driver_.Capture()->Resync();
  const int applies = desktop_.Applies();
  driver_.watch.Change();
  driver_.Capture()->Resync();
  EXPECT_EQ(desktop_.Applies(), applies) << "nothing left to change";
  EXPECT_EQ(driver_.ReportsWith("key11 is bound by another owner"), 1);
  EXPECT_EQ(desktop_.Bound(), (Bound{{kFirst.code, 10}}));
}

}  // namespace
}  // namespace quarvel::platform::input::testing
