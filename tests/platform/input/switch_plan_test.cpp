// The binding-sync capture tells its binder, after every rebinding, where each key's press
// would switch now, for a desktop that carries such a switch out at the press itself.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/input/binding_sync/binding_sync_capture.h"

namespace quarvel::platform::input {
namespace {

constexpr int kKey = 5;
constexpr std::uint16_t kCode = 0x2406;  // Ctrl+Shift+J

class PlanRecordingBinder final : public Binder {
 public:
  std::string DesktopName() const override { return "a test desktop"; }
  bool Start(BinderEvents&, std::string*) override { return true; }
  std::string TakenBy(const CaptureKey&) override { return ""; }
  void Apply(std::span<const ChordChange>, std::span<ChangeResult> results) override {
    for (ChangeResult& result : results) result = ChangeResult::Done;
  }
  void Stop() override {}
  void PlanSwitches(std::span<const std::uint32_t> targets) override {
    const std::lock_guard lock(mutex);
    plans.push_back(targets[kKey]);
  }

  std::mutex mutex;
  std::vector<std::uint32_t> plans;  // the key's target at each call
};

pm::BOOL ConsumeEverything(pm::HAB, pm::QMSG*, pm::ULONG) { return pm::kTrue; }

TEST(SwitchPlan, FollowsEveryRebindingAlsoWhenTheBoundSetStaysTheSame) {
  auto binder = std::make_unique<PlanRecordingBinder>();
  PlanRecordingBinder& seen = *binder;
  std::atomic<std::uint32_t> target{42};
  BindingSyncOptions options;
  options.hook = &ConsumeEverything;
  options.consumedKeys = [](BoundKeys& keys) { keys[kKey] = kCode; };
  options.switchTargets = [&target](std::span<std::uint32_t> targets) { targets[kKey] = target; };
  std::string error;
  std::unique_ptr<BindingSyncCapture> capture =
      BindingSyncCapture::Start(std::move(binder), std::move(options), &error);
  ASSERT_NE(capture, nullptr) << error;
  {
    const std::lock_guard lock(seen.mutex);
    ASSERT_EQ(seen.plans, std::vector<std::uint32_t>{42}) << "planned with the first set";
  }
  // The window a press would reach changes while the key stays bound: a new plan.
  target = 7;
  capture->DefinitionsChanged();
  capture->Resync();
  const std::lock_guard lock(seen.mutex);
  ASSERT_FALSE(seen.plans.empty());
  EXPECT_EQ(seen.plans.back(), 7u);
}

}  // namespace
}  // namespace quarvel::platform::input
