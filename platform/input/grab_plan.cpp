#include "platform/input/grab_plan.h"

#include "platform/input/grab_set.h"

namespace quarvel::platform::input {

namespace {

// Below this many exact grabs a plan grabs state by state: one AnyModifier grab costs
// its exceptions besides (about 230 states no key needs, and the needed states of other
// keys), which only pays off for many keycodes at once.
constexpr std::size_t kWholeFromGrabs = 64;

void AddEach(std::vector<GrabOp>& ops, GrabOp::Kind kind, std::uint8_t keycode,
             const ModifierSet& states) {
  for (std::size_t m = 0; m < states.size(); ++m) {
    if (states[m]) ops.push_back({kind, keycode, static_cast<std::uint8_t>(m)});
  }
}

}  // namespace

WantedGrabs WantedGrabsFor(const BoundKeys& bound, const ScanCodeMap& map,
                           const ModifierMasks& masks) {
  WantedGrabs wanted{};
  for (std::uint16_t keyCode : bound) {
    if (keyCode == 0) continue;
    for (const KeyGrab& grab : GrabsFor(keyCode, map, masks)) {
      wanted[grab.keycode].set(grab.modifiers & 0xFF);
    }
  }
  return wanted;
}

std::vector<GrabOp> PlanGrabs(const HeldGrabs& held, const WantedGrabs& wanted) {
  std::vector<GrabOp> ops;
  ModifierSet needed;  // by some keycode
  for (const ModifierSet& states : wanted) needed |= states;

  // Keycodes that may be taken whole: those not held, and those held state by state whose
  // states grow a lot. A state that stays wanted is never released on the way, so a key
  // held before stays live throughout.
  std::vector<std::uint8_t> grown;
  std::size_t grownGrabs = 0;
  std::vector<std::uint8_t> changed;
  for (std::size_t k = 0; k < kKeycodes; ++k) {
    const auto keycode = static_cast<std::uint8_t>(k);
    const ModifierSet have = held[k].Held();
    const ModifierSet& want = wanted[k];
    if (want.none()) {
      if (held[k].Entries() != 0) ops.push_back({GrabOp::Kind::kReleaseWhole, keycode, 0});
      continue;
    }
    if (have == want) continue;
    const std::size_t added = (want & ~have).count();
    if (!held[k].whole && 2 * added > want.count()) {
      grown.push_back(keycode);
      grownGrabs += added;
    } else {
      changed.push_back(keycode);
    }
  }
  const bool whole = grownGrabs >= kWholeFromGrabs;
  if (!whole) changed.insert(changed.end(), grown.begin(), grown.end());
  for (std::uint8_t keycode : changed) {
    const ModifierSet have = held[keycode].Held();
    AddEach(ops, GrabOp::Kind::kRelease, keycode, have & ~wanted[keycode]);
    AddEach(ops, GrabOp::Kind::kGrab, keycode, wanted[keycode] & ~have);
  }
  if (!whole) return ops;

  for (std::uint8_t keycode : grown) ops.push_back({GrabOp::Kind::kGrabWhole, keycode, 0});
  // No keycode needs these states: released from every grab at once.
  AddEach(ops, GrabOp::Kind::kReleaseEverywhere, 0, ~needed);
  for (std::uint8_t keycode : grown) {
    AddEach(ops, GrabOp::Kind::kRelease, keycode, needed & ~wanted[keycode]);
  }
  return ops;
}

void ApplyGrabOp(HeldGrabs& held, const GrabOp& op) {
  switch (op.kind) {
    case GrabOp::Kind::kGrabWhole: {
      KeycodeGrabs& key = held[op.keycode];
      key.whole = true;
      key.wholeCovers.set();
      return;
    }
    case GrabOp::Kind::kGrab: held[op.keycode].exact.set(op.modifiers); return;
    case GrabOp::Kind::kRelease:
      held[op.keycode].wholeCovers.reset(op.modifiers);
      held[op.keycode].exact.reset(op.modifiers);
      return;
    case GrabOp::Kind::kReleaseWhole: held[op.keycode] = {}; return;
    case GrabOp::Kind::kReleaseEverywhere:
      for (KeycodeGrabs& key : held) {
        key.wholeCovers.reset(op.modifiers);
        key.exact.reset(op.modifiers);
      }
      return;
  }
}

std::size_t GrabEntries(const HeldGrabs& held) {
  std::size_t entries = 0;
  for (const KeycodeGrabs& key : held) entries += key.Entries();
  return entries;
}

}  // namespace quarvel::platform::input
