// The notice that the definitions changed: it reaches the installed input layer after
// every read of the profile and after every press that changes what a later press would
// do, and never waits for the engine lock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "hook/engine/consume_query.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/key_message.h"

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

// A press that switches, sends commands, trims a stored name or changes the ring's return
// title tells the capture; one that changes nothing a decision reads does not, and nor
// does asking which keys would be consumed.
TEST_F(DefinitionsNotice, PressesThatChangeALaterDecisionTellTheInputLayer) {
  const pm::HWND shell = desktop_.Add({.title = "Shell"});
  desktop_.Add({.title = "Editor"});
  testing::SetName(Defs().sessname[0], "EDITOR");
  testing::SetName(Defs().sessname[1], "MAIL");
  struct Case {
    const char* what;
    engine::BindingCode code;
    const char* ring;  // entry 0
    bool notice;
  };
  const Case cases[] = {
      {"a switch", engine::SessionBinding(0), "", true},
      {"a switch that finds nothing", engine::SessionBinding(1), "", false},
      {"a ring step from outside: the return title", engine::TOGFOR, "EDITOR", true},
      {"the same step again, the same title", engine::TOGFOR, "EDITOR", true},  // it switches
      {"a step that finds nothing, the title already remembered", engine::TOGFOR, "MAIL", false},
      {"a ring name trimmed by the step", engine::TOGFOR, "MAIL  ", true},
      {"a ring command", engine::TOGMAX, "EDITOR", true},
      {"the view key", engine::HOTVIEW, "", false},
  };
  for (const Case& c : cases) {
    desktop_.SetActive(shell);
    Defs().defs[engine::kShowMainKeyIndex] = c.code;
    testing::SetName(Defs().togname[0], c.ring);
    notices_ = 0;
    pm::QMSG press = testing::KeyMessage(0x0B, testing::DownFlags(0x06));
    HotKeyHook(0, &press, 1);
    EXPECT_EQ(notices_ > 0, c.notice) << c.what;
  }

  notices_ = 0;
  std::array<engine::KeyCode, engine::kKeyCount> codes{};
  engine::QueryConsumedKeys(codes);
  EXPECT_EQ(notices_, 0) << "the query itself changes nothing";
}

}  // namespace
}  // namespace quarvel
