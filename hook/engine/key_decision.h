// What a press of a key would do, decided from the key's binding, the engine's data and a
// view of the desktop, without acting and without changing anything.
#pragma once

#include "hook/engine/binding_code.h"
#include "hook/engine/decision.h"
#include "hook/engine/desktop_view.h"
#include "hook/engine/engine_state.h"

namespace quarvel::engine {

// The decision for a key bound to `code`. A press's decision depends on its binding only,
// never on which key carries it.
Decision DecideBinding(BindingCode code, const EngineState& state, DesktopView& view);

// The decision for a press of key index `keyIndex` (0-445; any other index passes).
Decision DecideKey(int keyIndex, const EngineState& state, DesktopView& view);

}  // namespace quarvel::engine
