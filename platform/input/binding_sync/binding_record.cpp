/*
 * Works out which chords to bind and unbind, and records what came of it. Plan and PlanRelease
 * change nothing themselves: the caller has their changes applied and passes the results to Take,
 * whose marks shape the next Plan.
 */
#include "platform/input/binding_sync/binding_record.h"

#include <algorithm>

namespace quarvel::platform::input {

std::vector<ChordChange> BindingRecord::Plan(const BoundKeys& wanted) const {
  std::vector<ChordChange> changes;
  for (int i = 0; i < kBindableKeys; ++i) {
    const std::size_t slot = Slot(i);
    const bool want = wanted[slot] != 0 && !taken_[slot] && !unnamed_[slot];
    const bool held = held_[slot] != 0;
    if (want && !held) changes.push_back({{i, wanted[slot]}, true});
    // Uses the held code, since the wanted one may be 0 by now. A key held as 0x0F01 and wanted as
    // 0 gives an unbind of 0x0F01.
    if (!want && held) changes.push_back({{i, held_[slot]}, false});
  }
  return changes;
}

std::vector<ChordChange> BindingRecord::PlanRelease() const {
  std::vector<ChordChange> changes;
  for (int i = 0; i < kBindableKeys; ++i) {
    if (held_[Slot(i)] != 0) changes.push_back({{i, held_[Slot(i)]}, false});
  }
  return changes;
}

ApplyOutcome BindingRecord::Take(std::span<const ChordChange> changes,
                                 std::span<const ChangeResult> results) {
  ApplyOutcome outcome;
  // A change without a matching result is left out, and the record stays as it was for that key.
  const std::size_t count = std::min(changes.size(), results.size());
  for (std::size_t n = 0; n < count; ++n) {
    const ChordChange& change = changes[n];
    if (change.key.index < 0 || change.key.index >= kBindableKeys) continue;
    const std::size_t slot = Slot(change.key.index);
    switch (results[n]) {
      case ChangeResult::Done:
        held_[slot] = change.bind ? change.key.code : 0;
        break;
      // held_ stays untouched here; the mark alone keeps the key out of later binds.
      case ChangeResult::Taken:
        if (MarkTaken(change.key.index)) outcome.newlyTaken.push_back(change.key.index);
        break;
      case ChangeResult::Unnamed:
        unnamed_[slot] = true;
        if (!reportedUnnamed_[slot]) {
          reportedUnnamed_[slot] = true;
          outcome.newlyUnnamed.push_back(change.key.index);
        }
        break;
      // Nothing is marked for the key, so the next Plan yields the same change again.
      case ChangeResult::Deferred:
        outcome.deferred = true;
        break;
      case ChangeResult::Failed:
        // Set at every refusal so that the caller retries, while the key is listed only the first
        // time.
        outcome.refused = true;
        if (!reportedRefused_[slot]) {
          reportedRefused_[slot] = true;
          outcome.newlyRefused.push_back(change.key.index);
        }
        break;
    }
  }
  return outcome;
}

bool BindingRecord::MarkTaken(int keyIndex) {
  if (keyIndex < 0 || keyIndex >= kBindableKeys) return false;
  const std::size_t slot = Slot(keyIndex);
  taken_[slot] = true;
  if (reportedTaken_[slot]) return false;
  reportedTaken_[slot] = true;
  return true;
}

// Clearing the taken and unnamed marks lets Plan try those keys again.
void BindingRecord::Forget() {
  held_ = {};
  taken_ = {};
  unnamed_ = {};
}

bool BindingRecord::HoldsAny() const {
  return std::any_of(held_.begin(), held_.end(), [](std::uint16_t code) { return code != 0; });
}

}  // namespace quarvel::platform::input
