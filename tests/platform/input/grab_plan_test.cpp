// Plans of key grabs, without X: from any held set of grabs to any wanted one, the
// requests end exactly at the wanted states, never release a state that stays wanted on
// the way, and keep the server's list short when many keys are grabbed.
#include "platform/input/grab_plan.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "hook/engine/key_table.h"

namespace quarvel::platform::input {
namespace {

BoundKeys AllKeys() {
  BoundKeys keys{};
  for (int i = 0; i < engine::kKeyCount; ++i) keys[static_cast<std::size_t>(i)] = engine::KeyTable[i];
  return keys;
}

BoundKeys SomeKeys(std::initializer_list<int> indexes) {
  BoundKeys keys{};
  for (int i : indexes) keys[static_cast<std::size_t>(i)] = engine::KeyTable[i];
  return keys;
}

std::size_t DistinctKeycodes(const WantedGrabs& wanted) {
  std::size_t count = 0;
  for (const ModifierSet& states : wanted) count += states.any() ? 1 : 0;
  return count;
}

struct Step {
  std::string name;
  std::function<BoundKeys()> keys;
  ModifierMasks masks;
};

ModifierMasks NumLockOn(std::uint16_t numLock) {
  ModifierMasks masks;
  masks.numLock = numLock;
  return masks;
}

// Carries out `ops` on `held` as the server would, checking on the way that no state
// wanted both before and after is ever missing.
void Carry(HeldGrabs& held, const std::vector<GrabOp>& ops, const WantedGrabs& before,
           const WantedGrabs& after) {
  for (const GrabOp& op : ops) {
    ApplyGrabOp(held, op);
    for (std::size_t k = 0; k < kKeycodes; ++k) {
      const ModifierSet kept = before[k] & after[k];
      ASSERT_EQ((held[k].Held() & kept), kept) << "keycode " << k << " lost a state it keeps";
    }
  }
}

// One table, one sequence of desktops: each step's plan starts from what the previous
// step left, as the input thread's plans do.
TEST(GrabPlan, EveryStepEndsAtExactlyTheWantedStatesAndKeepsTheKeysThatStay) {
  const ScanCodeMap map(nullptr);
  const std::vector<Step> steps = {
      {"two keys", [] { return SomeKeys({0, 339}); }, {}},
      {"the whole table", AllKeys, {}},
      {"one key less", [] {
         BoundKeys keys = AllKeys();
         keys[100] = 0;
         return keys;
       }, {}},
      {"that key again", AllKeys, {}},
      {"Num Lock moved to Mod3", AllKeys, NumLockOn(0x20)},
      {"Caps Lock unmapped", AllKeys, [] {
         ModifierMasks masks = NumLockOn(0x20);
         masks.lock = 0;
         return masks;
       }()},
      {"two keys again", [] { return SomeKeys({0, 339}); }, {}},
      {"none", [] { return BoundKeys{}; }, {}},
  };
  HeldGrabs held{};
  WantedGrabs before{};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const WantedGrabs wanted = WantedGrabsFor(step.keys(), map, step.masks);
    Carry(held, PlanGrabs(held, wanted), before, wanted);
    for (std::size_t k = 0; k < kKeycodes; ++k) {
      ASSERT_EQ(held[k].Held(), wanted[k]) << "keycode " << k;
    }
    EXPECT_TRUE(PlanGrabs(held, wanted).empty()) << "a second plan has nothing left to do";
    before = wanted;
  }
  EXPECT_EQ(GrabEntries(held), 0u);
}

TEST(GrabPlan, TheWholeTableTakesAboutOneEntryPerKeycode) {
  const ScanCodeMap map(nullptr);
  const WantedGrabs wanted = WantedGrabsFor(AllKeys(), map, ModifierMasks{});
  std::size_t states = 0;
  for (const ModifierSet& s : wanted) states += s.count();
  ASSERT_GT(states, 1700u) << "446 keys in 4 lock states";

  HeldGrabs held{};
  const std::vector<GrabOp> ops = PlanGrabs(held, wanted);
  for (const GrabOp& op : ops) ApplyGrabOp(held, op);
  EXPECT_LE(GrabEntries(held), DistinctKeycodes(wanted));
  EXPECT_LT(ops.size(), states / 2) << "fewer requests than exact grabs";
}

TEST(GrabPlan, AFewKeysAreGrabbedStateByState) {
  // A whole grab would, for a moment, take every state of the key from other programs.
  const ScanCodeMap map(nullptr);
  const WantedGrabs wanted = WantedGrabsFor(SomeKeys({0, 339, 355}), map, ModifierMasks{});
  for (const GrabOp& op : PlanGrabs(HeldGrabs{}, wanted)) {
    EXPECT_EQ(op.kind, GrabOp::Kind::kGrab);
  }

  // The same for one key bound in the dialog while the whole table is held.
  const WantedGrabs most = [&] {
    BoundKeys keys = AllKeys();
    keys[7] = 0;
    return WantedGrabsFor(keys, map, ModifierMasks{});
  }();
  HeldGrabs held{};
  for (const GrabOp& op : PlanGrabs(held, most)) ApplyGrabOp(held, op);
  const WantedGrabs all = WantedGrabsFor(AllKeys(), map, ModifierMasks{});
  const std::vector<GrabOp> ops = PlanGrabs(held, all);
  EXPECT_EQ(ops.size(), 4u) << "its four lock states";
  for (const GrabOp& op : ops) EXPECT_EQ(op.kind, GrabOp::Kind::kGrab);
}

}  // namespace
}  // namespace quarvel::platform::input
