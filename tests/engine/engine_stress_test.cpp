// One thread edits the definitions under the engine lock, as the key dialog does, while
// another sends key-downs through the hook, as the input thread does. Built under
// ThreadSanitizer, any unguarded access shows up as a reported race.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hook/engine/qvhook.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/key_message.h"

namespace quarvel::testing {
namespace {

class EngineStress : public EngineTest {};

TEST_F(EngineStress, EditsUnderTheLockRaceWithNoKeyPress) {
  for (int i = 0; i < 20; ++i) desktop_.Add({.title = "Program " + std::to_string(i % 5)});
  desktop_.Add({.title = "Desktop"});
  constexpr int kPresses = 20000;
  std::atomic<bool> done{false};
  std::atomic<int> consumed{0};
  std::atomic<unsigned> rounds{0};

  std::thread editor([&] {
    unsigned round = 0;
    while (!done.load()) {
      engine::EngineLockGuard guard(engine::EngineLock());
      engine::EngineLockGuard nested(engine::EngineLock());  // notifications nest
      engine::DefinitionSet& defs = Defs();
      defs.defs[339] = static_cast<engine::BindingCode>(round % 44);
      defs.loopflag = round & 1;
      SetName(defs.sessname[round % 32], "program " + std::to_string(round % 5));
      SetName(defs.togname[round % 3], "PROGRAM " + std::to_string(round % 7));
      rounds.store(++round);
    }
  });

  std::thread input([&] {
    while (rounds.load() == 0) std::this_thread::yield();
    for (int i = 0; i < kPresses; ++i) {
      pm::QMSG down = KeyMessage(0x0B, DownFlags(0x06));
      if (HotKeyHook(0, &down, 1)) consumed.fetch_add(1);
      if (i % 64 == 0) {
        engine::EngineLockGuard guard(engine::EngineLock());
        desktop_.ClearActions();
        poster_.posts.clear();
      }
    }
    done = true;
  });

  input.join();
  editor.join();
  EXPECT_GT(consumed.load(), 0) << "some presses met a binding that consumes them";
  EXPECT_GT(rounds.load(), 1u) << "the editor ran alongside";
}

}  // namespace
}  // namespace quarvel::testing
