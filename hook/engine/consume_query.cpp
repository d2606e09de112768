#include "hook/engine/consume_query.h"

#include "hook/engine/engine_state.h"
#include "hook/engine/key_decision.h"

namespace quarvel::engine {

bool WouldConsumeKey(int keyIndex) {
  DesktopView& view = EngineView();
  view.Begin(ActiveDesktop());
  return DecideKey(keyIndex, Engine(), view).consumed;
}

void QueryConsumedKeys(std::array<KeyCode, kKeyCount>& codes) {
  EngineLockGuard guard(EngineLock());
  const EngineState& state = Engine();
  DesktopView& view = EngineView();
  view.Begin(ActiveDesktop());

  enum Verdict : signed char { kUndecided = -1, kPasses = 0, kConsumed = 1 };
  std::array<Verdict, kLastValidBinding + 1> verdictOf;
  verdictOf.fill(kUndecided);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const BindingCode code = state.definitions.defs[i];
    bool consumed = false;
    if (code != NOTHING && code <= kLastValidBinding) {
      Verdict& verdict = verdictOf[code];
      if (verdict == kUndecided) verdict = DecideBinding(code, state, view).consumed ? kConsumed : kPasses;
      consumed = verdict == kConsumed;
    }
    codes[i] = consumed ? KeyTable[i] : 0;
  }
}

void QuerySwitchTargets(std::span<pm::HSWITCH> targets) {
  EngineLockGuard guard(EngineLock());
  const EngineState& state = Engine();
  DesktopView& view = EngineView();
  view.Begin(ActiveDesktop());

  std::array<pm::HSWITCH, kLastValidBinding + 1> targetOf{};
  std::array<bool, kLastValidBinding + 1> decided{};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    pm::HSWITCH target = 0;
    const BindingCode code = i < state.definitions.defs.size() ? state.definitions.defs[i]
                                                                : BindingCode{NOTHING};
    if (code != NOTHING && code <= kLastValidBinding) {
      if (!decided[code]) {
        const Decision decision = DecideBinding(code, state, view);
        decided[code] = true;
        if (decision.action == Action::Switch && decision.target.chosen) {
          targetOf[code] = decision.target.hswitch;
        }
      }
      target = targetOf[code];
    }
    targets[i] = target;
  }
}

}  // namespace quarvel::engine
