// What a binding-sync capture holds on the desktop, key by key, and the changes that take
// it to a wanted set. The record changes only by the desktop's answer to each change, so
// it always says what the desktop holds.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "platform/input/binding_sync/binder.h"
#include "platform/input/key_capture.h"

namespace quarvel::platform::input {

// What came of one round of changes, for the capture's reports and its next step.
struct ApplyOutcome {
  std::vector<int> newlyTaken;     // bound by another owner, found now; reported once
  std::vector<int> newlyRefused;   // refused for the first time; reported once, tried again
  std::vector<int> newlyUnnamed;   // no chord on this desktop; reported once
  bool deferred = false;           // the desktop takes no change now: wait for Ready
  bool refused = false;            // some change was refused: try again later
};

class BindingRecord {
 public:
  // The changes from what is held to `wanted` (the key code per key index, 0 where not
  // wanted), in key-index order: keys another owner holds and keys without a chord are
  // left out of the binds, and unbound when held.
  std::vector<ChordChange> Plan(const BoundKeys& wanted) const;
  // Unbinds of everything held.
  std::vector<ChordChange> PlanRelease() const;

  // Takes each change's own result into the record.
  ApplyOutcome Take(std::span<const ChordChange> changes, std::span<const ChangeResult> results);

  // Marks a key as held by another owner (from the binder's TakenBy). True the first
  // time a key is marked, so that it is reported once.
  bool MarkTaken(int keyIndex);
  bool Taken(int keyIndex) const { return taken_[Slot(keyIndex)]; }

  // The desktop dropped every chord and may have changed its own: nothing is held, and
  // who holds what is to be asked again. What was reported stays reported.
  void Forget();

  const BoundKeys& Held() const { return held_; }
  bool HoldsAny() const;

 private:
  static std::size_t Slot(int keyIndex) { return static_cast<std::size_t>(keyIndex); }

  BoundKeys held_{};
  std::array<bool, kBindableKeys> taken_{};
  std::array<bool, kBindableKeys> unnamed_{};
  std::array<bool, kBindableKeys> reportedTaken_{};
  std::array<bool, kBindableKeys> reportedRefused_{};
  std::array<bool, kBindableKeys> reportedUnnamed_{};
};

}  // namespace quarvel::platform::input
