// Carrying a decision out: the desktop actions and main-window posts it names, and the
// changes to the engine's data that the press makes as it reads them (names trimmed and
// upper-cased in place, the active window's records, the ring's return title).
#pragma once

#include "hook/engine/decision.h"
#include "hook/engine/desktop_view.h"
#include "hook/engine/engine_state.h"

namespace quarvel::engine {

// Carries out `decision`, taken over `view` (which still holds what the decision read),
// on `desktop`, with the state's poster and lock; `hab` goes to the lock request. When a
// change can make a later decision differ (a name trimmed, the return title, a window
// switched to or sent a command), the input layer is told. The caller holds the engine lock.
void CarryOut(const Decision& decision, EngineState& state, DesktopView& view,
              platform::Desktop& desktop, pm::HAB hab);

// Decides with `decide(const EngineState&, DesktopView&)` over a fresh view of the installed
// desktop, then carries the decision out. Returns 1 when the decision consumed the key.
// The caller holds the engine lock.
template <typename Decide>
int DecideAndCarryOut(Decide decide) {
  EngineState& engine = Engine();
  platform::Desktop& desktop = ActiveDesktop();
  DesktopView& view = EngineView();
  view.Begin(desktop);
  const Decision decision = decide(engine, view);
  CarryOut(decision, engine, view, desktop, engine.registration.hab);
  return decision.consumed ? 1 : 0;
}

}  // namespace quarvel::engine
