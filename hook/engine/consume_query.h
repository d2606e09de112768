// Whether a key press would be consumed if it came now, without doing anything.
//
// For an input layer that cannot decide per press (a compositor binding consumes every
// press of its chord): it binds exactly the keys whose press would be consumed, and asks
// again whenever the windows or the definitions change. The answer comes from the press's
// own dispatch, run against the current windows with every action held back and the
// engine's data restored afterwards, so it follows the same search and ring rules.
#pragma once

#include <array>

#include "hook/engine/key_table.h"

namespace quarvel::engine {

// The caller holds the engine lock.
bool WouldConsumeKey(int keyIndex);

// codes[i] is KeyTable[i] when a press of key index i would be consumed now, else 0.
// Takes the engine lock.
void QueryConsumedKeys(std::array<KeyCode, kKeyCount>& codes);

}  // namespace quarvel::engine
