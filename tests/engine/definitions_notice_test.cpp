// The notice that the definitions changed: it reaches the installed input layer after
// every read of the profile, and never waits for the engine lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "tests/engine/engine_fixture.h"

namespace quarvel {
namespace {

using namespace std::chrono_literals;

class DefinitionsNotice : public testing::EngineTest {
 protected:
  void SetUp() override {
    testing::EngineTest::SetUp();
    engine::SetDefinitionsChangedNotice([this] { ++notices_; });
  }
  std::atomic<int> notices_{0};
};

TEST_F(DefinitionsNotice, EveryProfileReadTellsTheInputLayer) {
  rpro();  // no profile yet: the built-in definitions
  EXPECT_EQ(notices_, 1);
  ASSERT_EQ(wpro(), 0);
  EXPECT_EQ(notices_, 1) << "writing the profile changes no definition";
  ASSERT_EQ(rpro(), 0);
  EXPECT_EQ(notices_, 2);
}

TEST_F(DefinitionsNotice, DoesNotWaitWhileAnotherThreadHoldsTheEngineLock) {
  std::promise<void> held, done;
  std::thread inputThread([&] {
    engine::EngineLockGuard guard(engine::EngineLock());  // a key press in progress
    held.set_value();
    done.get_future().wait();
  });
  held.get_future().wait();
  auto notice = std::async(std::launch::async, [] { engine::NotifyDefinitionsChanged(); });
  const bool returned = notice.wait_for(10s) == std::future_status::ready;
  done.set_value();
  inputThread.join();
  EXPECT_TRUE(returned) << "the notice waited for the engine lock";
  EXPECT_EQ(notices_, 1);
}

TEST_F(DefinitionsNotice, GoesNowhereOnceRemoved) {
  engine::SetDefinitionsChangedNotice(nullptr);
  engine::NotifyDefinitionsChanged();
  rpro();
  EXPECT_EQ(notices_, 0);
}

}  // namespace
}  // namespace quarvel
