// Which sway bindings Quarvel holds, and the commands that bring them to a wanted set.
//
// A key index whose press the engine would consume now is bound with
// `bindsym --no-repeat <chord> nop quarvel:<key index>`; every other one is unbound, so
// that its presses reach the focused program. A chord that sway's own configuration binds
// is left to it, and reported once.
#pragma once

#include <array>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/input/grab_set.h"
#include "platform/input/sway/sway_chords.h"

namespace quarvel::platform::input {

class BindingPlan {
 public:
  BindingPlan(const ChordNames& names, std::set<Chord> configured, KeyNameLookup keyName);

  // The command list (";"-separated) that binds what `wanted` adds and unbinds what it
  // drops; empty when nothing changes. Taken as done: call Rollback() if sway refuses it.
  // Reports of chords left to sway's configuration are appended to `reports`.
  std::string Update(const BoundKeys& wanted, std::vector<std::string>& reports);
  // Forgets the last Update, so that the next one tries its changes again.
  void Rollback();
  // Unbinds everything held.
  std::string ReleaseAll();

  const BoundKeys& Held() const { return held_; }

 private:
  const ChordNames& names_;
  std::set<Chord> configured_;
  KeyNameLookup keyName_;
  BoundKeys held_{};
  BoundKeys before_{};
  std::array<bool, kBindableKeys> reported_{};
};

// The key index of a `binding` event that one of Quarvel's bindings ran, else -1.
int BoundKeyOfEvent(std::string_view payload);

}  // namespace quarvel::platform::input
