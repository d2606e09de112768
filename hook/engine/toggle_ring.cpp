/*
 * Gives each ring and window-group operation the same shape: a lambda decides from the engine
 * state and desktop view, and DecideAndCarryOut applies the Decision it returns.
 */
#include "hook/engine/toggle_ring.h"

#include "hook/engine/carry_out.h"

namespace quarvel::engine {

const char* RingReturnTitle() { return Engine().ringReturnTitle; }

int ToggleRingPosition(pm::BOOL backward) {
  int position = 0;
  DecideAndCarryOut([&](const EngineState& engine, DesktopView& view) {
    // Only the effects of this Decision are filled in, so names are trimmed and the title
    // remembered without a switch. The position leaves through the captured variable, as the
    // lambda must return a Decision.
    Decision decision;
    position = DecideRingPosition(backward != 0, engine.definitions, view, decision.effects);
    return decision;
  });
  return position;
}

int ToggleRingStep(RingDirection direction) {
  return DecideAndCarryOut([&](const EngineState& engine, DesktopView& view) {
    NameEffects effects;
    const SwitchTarget target = DecideRingStep(direction, engine.definitions, view, effects);
    // The effects go along even when no target was chosen, since the step has still read ring
    // names and perhaps asked to remember the title.
    return SwitchDecision(target, effects);
  });
}

int ToggleRingCommand(pm::ULONG command) {
  return DecideAndCarryOut([&](const EngineState& engine, DesktopView& view) {
    return DecideRingCommand(command, engine.definitions, engine.ringReturnTitle, view);
  });
}

int AllWindowsCommand(pm::ULONG command) {
  return DecideAndCarryOut([&](const EngineState& engine, DesktopView& view) {
    return DecideAllWindowsCommand(command, engine.definitions, view);
  });
}

}  // namespace quarvel::engine
