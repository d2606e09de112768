/*
 * Runs a switch by title as one decide-and-carry-out operation, with the search itself left to
 * ChooseSwitchTarget.
 */
#include "hook/engine/switch_session.h"

#include "hook/engine/carry_out.h"
#include "hook/engine/names.h"
#include "hook/engine/switch_decision.h"

namespace quarvel::engine {

int SwitchSession(char* name, pm::ULONG message, pm::ULONG command, pm::BOOL skipMinimized,
                  pm::BOOL exact) {
  // The buffer is changed even when no entry qualifies. The length from this pass saves
  // FoldedName's caller a second scan.
  const std::size_t length = UpperNameLength(name);  // the caller's own buffer
  return DecideAndCarryOut([&](const EngineState& engine, DesktopView& view) {
    NameEffects effects;
    const SwitchTarget target =
        ChooseSwitchTarget(FoldedName(name, length), message, command, skipMinimized != 0,
                           exact != 0, engine.definitions, view, effects);
    return SwitchDecision(target, effects);
  });
}

}  // namespace quarvel::engine
