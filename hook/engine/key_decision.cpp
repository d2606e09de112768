/*
 * Turns a key index into a Decision without acting on it. DecideKey looks up the key's binding and
 * DecideBinding picks the branch: fixed codes are answered here or by the ring decisions, session
 * codes by DecideSession. An empty Decision lets the key pass through.
 */
#include "hook/engine/key_decision.h"

#include <cstring>

#include "hook/engine/key_table.h"
#include "hook/engine/ring_decision.h"
#include "hook/engine/switch_decision.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

Decision Consumed(Action action, pm::ULONG mainMessage = 0) {
  Decision decision;
  decision.action = action;
  decision.consumed = true;
  decision.mainMessage = mainMessage;
  return decision;
}

Decision DecideSession(int slot, const DefinitionSet& defs, DesktopView& view) {
  const int flag = SessionFlagIndex(slot);
  // The name is indexed by slot, but both of its options by SessionFlagIndex, so the two indexes
  // must not be swapped.
  const char* name = defs.sessname[static_cast<std::size_t>(slot)].data();
  const pm::ULONG message =
      defs.sessflag[static_cast<std::size_t>(flag)] != 0 ? pm::WM_SYSCOMMAND : pm::WM_NULL;
  NameEffects effects;
  // Recorded before the search, so the effect reaches the Decision even when no window matches.
  effects.sessionUpper = slot;
  // strnlen bounds the read should the stored name fill its field without a NUL. Passing false for
  // skipMinimized lets a session key reach a minimized window too.
  const SwitchTarget target =
      ChooseSwitchTarget(FoldedName(name, strnlen(name, kNameBytes)), message, pm::SC_MAXIMIZE,
                         false, defs.exacflag[static_cast<std::size_t>(flag)] != 0, defs, view, effects);
  return SwitchDecision(target, effects);
}

Decision DecideStep(RingDirection direction, const DefinitionSet& defs, DesktopView& view) {
  NameEffects effects;
  const SwitchTarget target = DecideRingStep(direction, defs, view, effects);
  return SwitchDecision(target, effects);
}

}  // namespace

Decision DecideBinding(BindingCode code, const EngineState& state, DesktopView& view) {
  const DefinitionSet& defs = state.definitions;
  switch (code) {
    case NOTHING: return {};
    case HOTVIEW: return Consumed(Action::PostToMain, pm::UM_SHOWMAIN);
    case TOGFOR: return DecideStep(RingDirection::Forward, defs, view);
    case TOGBACK: return DecideStep(RingDirection::Backward, defs, view);
    case TOGMIN: return DecideRingCommand(pm::SC_MINIMIZE, defs, state.ringReturnTitle, view);
    case TOGMAX: return DecideRingCommand(pm::SC_MAXIMIZE, defs, state.ringReturnTitle, view);
    case TOGRES: return DecideRingCommand(pm::SC_RESTORE, defs, state.ringReturnTitle, view);
    case MINALL: return DecideAllWindowsCommand(pm::SC_MINIMIZE, defs, view);
    case MAXALL: return DecideAllWindowsCommand(pm::SC_MAXIMIZE, defs, view);
    case RESALL: return DecideAllWindowsCommand(pm::SC_RESTORE, defs, view);
    case LOCKUP: return Consumed(Action::Lock);
    case SHUTDOWN: return Consumed(Action::PostToMain, pm::UM_SHUTDOWN);
    default: break;
  }
  // This test must precede SessionSlotOf, because DecideSession uses the slot as an array index
  // unchecked.
  if (!IsSessionBinding(code)) return {};
  return DecideSession(SessionSlotOf(code), defs, view);
}

Decision DecideKey(int keyIndex, const EngineState& state, DesktopView& view) {
  // KeyIndexOf gives -1 for a combination outside the table; cast to size_t, that would index far
  // beyond defs.
  if (keyIndex < 0 || keyIndex >= kKeyCount) return {};
  return DecideBinding(state.definitions.defs[static_cast<std::size_t>(keyIndex)], state, view);
}

}  // namespace quarvel::engine
