// The toggle ring: stepping through up to 32 named programs, and system commands sent to
// the ring's windows or to every window of the switch list. Each operation decides
// (ring_decision.h), then carries the decision out. The caller holds the engine lock.
#pragma once

#include "hook/engine/ring_decision.h"
#include "platform/pm/pm_types.h"

namespace quarvel::engine {

// The ring entry at which a step starts: the entry after (forward) or before (backward)
// the one whose name occurs in the active window's title. When the active window is
// outside the ring, its title is remembered for TOGMIN and the step starts at entry 0.
int ToggleRingPosition(pm::BOOL backward);

// Switches to the next running ring program in `direction`; falls back to entry 0's
// program even when it is minimized. Returns 1 when it switched, else 0.
int ToggleRingStep(RingDirection direction);

// Posts `command` (SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE) to every window whose title
// matches a ring name; after SC_MINIMIZE, returns to the window remembered by the last
// step that started outside the ring. Returns 1 (0 for a maximize where nothing can be
// maximized: the key goes on to the program).
int ToggleRingCommand(pm::ULONG command);

// Posts `command` to every window of the switch list; after SC_MINIMIZE, switches to
// the desktop. Returns 1 (0 for a maximize where nothing can be maximized).
int AllWindowsCommand(pm::ULONG command);

// The title remembered for TOGMIN (read with the engine lock held).
const char* RingReturnTitle();

}  // namespace quarvel::engine
