#include "hook/engine/switch_session.h"

#include "hook/engine/carry_out.h"
#include "hook/engine/names.h"
#include "hook/engine/switch_decision.h"

namespace quarvel::engine {

int SwitchSession(char* name, pm::ULONG message, pm::ULONG command, pm::BOOL skipMinimized,
                  pm::BOOL exact) {
  EngineState& engine = Engine();
  platform::Desktop& desktop = ActiveDesktop();
  DesktopView& view = EngineView();
  view.Begin(desktop);
  const std::size_t length = UpperNameLength(name);  // the caller's own buffer

  NameEffects effects;
  const Decision decision = SwitchDecision(
      ChooseSwitchTarget(FoldedName(name, length), message, command, skipMinimized != 0,
                         exact != 0, engine.definitions, view, effects),
      effects);
  CarryOut(decision, engine, view, desktop, engine.registration.hab);
  return decision.consumed ? 1 : 0;
}

}  // namespace quarvel::engine
