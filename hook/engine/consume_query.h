// Whether a key press would be consumed if it came now, without doing anything.
//
// For an input layer that cannot decide per press (a compositor binding consumes every
// press of its chord): it binds exactly the keys whose press would be consumed, and asks
// again whenever the windows or the engine change. The answer is the press's own
// decision, taken without carrying it out, so it follows the same search and ring rules
// and changes nothing in the engine or on the desktop.
#pragma once

#include <array>
#include <span>

#include "hook/engine/key_table.h"
#include "platform/pm/pm_types.h"

namespace quarvel::engine {

// The caller holds the engine lock.
bool WouldConsumeKey(int keyIndex);

// codes[i] is KeyTable[i] when a press of key index i would be consumed now, else 0. The
// desktop is read once for the whole set, and each binding is decided once however many
// keys carry it; nothing is allocated once the engine's list buffer has grown to the
// desktop's list. Takes the engine lock.
void QueryConsumedKeys(std::array<KeyCode, kKeyCount>& codes);

// targets[i] is the switch handle of the window a press of key index i would switch to
// now, when that switch is all the press does (a session slot, a ring step); else 0. For
// a desktop that can carry such a switch out the moment the chord is pressed, ahead of
// the press's own decision, which then finds the same window. Takes the engine lock.
void QuerySwitchTargets(std::span<pm::HSWITCH> targets);

}  // namespace quarvel::engine
