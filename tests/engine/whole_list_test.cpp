// Desktops with more windows than a switch-list block holds: every function reaches the
// windows past the 256th.
#include <gtest/gtest.h>

#include <string>

#include "hook/engine/consume_query.h"
#include "hook/engine/key_table.h"
#include "hook/engine/qvhook.h"
#include "platform/pm/messages.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/key_message.h"

namespace quarvel::testing {
namespace {

using platform::SimAction;

struct Size {
  int windows;
  int target;  // list position of the window looked for, from 0
};

// 301st of 302, and the last of 1,000 and of 5,000.
const Size kSizes[] = {{302, 300}, {1000, 999}, {5000, 4999}};

class WholeList : public EngineTest {
 protected:
  // `size.windows` windows; the target is the only one titled "Target program".
  pm::HWND Fill(const Size& size) {
    desktop_.Clear();
    pm::HWND target = 0;
    for (int i = 0; i < size.windows; ++i) {
      const pm::HWND hwnd =
          desktop_.Add({.title = i == size.target ? "Target program" : "Window " + std::to_string(i)});
      if (i == size.target) target = hwnd;
    }
    desktop_.SetActive(100);
    return target;
  }
  // Presses Ctrl+Shift+0 bound to `code`, from a clean record.
  bool Press(engine::BindingCode code) {
    Defs().defs[engine::kShowMainKeyIndex] = code;
    desktop_.ClearActions();
    pm::QMSG press = KeyMessage(0x0B, DownFlags(0x06));
    return HotKeyHook(0, &press, 1) != pm::kFalse;
  }
  pm::HWND SwitchedTo() const {
    for (const SimAction& action : desktop_.Actions()) {
      if (action.kind == SimAction::Switch) return action.hwnd;
    }
    return 0;
  }
};

TEST_F(WholeList, EveryFunctionReachesTheWindowsPastThe256th) {
  SetName(Defs().sessname[0], "target");
  SetName(Defs().togname[0], "TARGET PROGRAM");
  const SimAction maximize{SimAction::Post, 0, pm::WM_SYSCOMMAND, pm::SC_MAXIMIZE, 0};
  for (const Size& size : kSizes) {
    SCOPED_TRACE(std::to_string(size.windows) + " windows");
    const pm::HWND target = Fill(size);

    EXPECT_TRUE(Press(engine::SessionBinding(0)));
    EXPECT_EQ(SwitchedTo(), target) << "switch";

    desktop_.SetActive(100);
    EXPECT_TRUE(Press(engine::TOGFOR));
    EXPECT_EQ(SwitchedTo(), target) << "ring step";

    EXPECT_TRUE(Press(engine::TOGMAX));
    SimAction expected = maximize;
    expected.hwnd = target;
    EXPECT_EQ(desktop_.Actions(), std::vector<SimAction>{expected}) << "ring command";

    EXPECT_TRUE(Press(engine::MAXALL));
    ASSERT_EQ(desktop_.Actions().size(), static_cast<std::size_t>(size.windows)) << "every window";
    EXPECT_EQ(desktop_.Actions().back().hwnd, desktop_.Actions().front().hwnd + size.windows - 1);

    std::array<engine::KeyCode, engine::kKeyCount> codes{};
    Defs().defs[engine::kShowMainKeyIndex] = engine::SessionBinding(0);
    engine::QueryConsumedKeys(codes);
    EXPECT_NE(codes[engine::kShowMainKeyIndex], 0) << "the capture binds the key";
  }
}

// Two windows of the name at the end of 1,000: a cycle goes from one to the other and
// back, past the 256th entry both ways.
TEST_F(WholeList, CycleGoesOnPastThe256th) {
  for (int i = 0; i < 998; ++i) desktop_.Add({.title = "Window " + std::to_string(i)});
  const pm::HWND first = desktop_.Add({.title = "Shell 1"});
  const pm::HWND second = desktop_.Add({.title = "Shell 2"});
  SetName(Defs().sessname[0], "shell");
  desktop_.SetActive(first);
  EXPECT_TRUE(Press(engine::SessionBinding(0)));
  EXPECT_EQ(SwitchedTo(), second);
  EXPECT_TRUE(Press(engine::SessionBinding(0)));
  EXPECT_EQ(SwitchedTo(), first);
}

}  // namespace
}  // namespace quarvel::testing
