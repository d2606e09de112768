// The toggle ring's steps and the window-group commands, decided without acting: which
// window a step switches to, whether a command is consumed, where it returns afterwards,
// and which ring names the operation trims and upper-cases as it reads them.
#pragma once

#include "hook/engine/decision.h"
#include "hook/engine/definition_set.h"
#include "hook/engine/desktop_view.h"

namespace quarvel::engine {

enum class RingDirection { Forward, Backward };

// The ring entry at which a step starts: the entry after (forward) or before (backward)
// the one whose name occurs in the active window's title. Outside the ring, the step
// starts at entry 0 and `effects` asks to remember the active title for TOGMIN.
int DecideRingPosition(bool backward, const DefinitionSet& defs, DesktopView& view,
                       NameEffects& effects);

// The window a step switches to: the next running ring program in `direction`, else
// entry 0's program even when it is minimized. Not chosen when nothing runs.
SwitchTarget DecideRingStep(RingDirection direction, const DefinitionSet& defs, DesktopView& view,
                            NameEffects& effects);

// SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE to the windows whose titles match a ring name;
// after SC_MINIMIZE, the switch back to `returnTitle` (when not empty). Consumed, except
// a maximize where nothing can be maximized.
Decision DecideRingCommand(pm::ULONG command, const DefinitionSet& defs, const char* returnTitle,
                           DesktopView& view);

// The same command to every window of the switch list; after SC_MINIMIZE, the switch to
// the desktop.
Decision DecideAllWindowsCommand(pm::ULONG command, const DefinitionSet& defs, DesktopView& view);

}  // namespace quarvel::engine
