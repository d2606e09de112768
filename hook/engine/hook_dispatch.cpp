#include "hook/engine/hook_dispatch.h"

#include "hook/engine/engine_state.h"
#include "hook/engine/key_table.h"
#include "hook/engine/switch_session.h"
#include "hook/engine/toggle_ring.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

constexpr std::uint8_t kRightCtrlScanCode = 0x5B;

bool IsFilteredModifier(pm::USHORT virtualKey, std::uint8_t scanCode) {
  switch (virtualKey) {
    case pm::VK_SHIFT:
    case pm::VK_ALT:
    case pm::VK_CAPSLOCK:
    case pm::VK_NUMLOCK: return true;
    case pm::VK_CTRL: return scanCode != kRightCtrlScanCode;  // right Ctrl is a key of its own
    default: return false;
  }
}

void PostToMain(pm::ULONG message) {
  EngineState& engine = Engine();
  if (engine.services.poster != nullptr) {
    engine.services.poster->PostMsg(engine.registration.mainWindow, message, 0, 0);
  }
}

}  // namespace

int PressedKeyIndex(const pm::QMSG& message) {
  if (message.msg != pm::WM_CHAR) return -1;
  const pm::USHORT flags = pm::Short1FromMp(message.mp1);
  const std::uint8_t scanCode = pm::Char4FromMp(message.mp1);
  const pm::USHORT virtualKey = pm::Short2FromMp(message.mp2);
  if ((flags & pm::KC_KEYUP) != 0) return -1;
  if (IsFilteredModifier(virtualKey, scanCode)) return -1;

  KeyCode modifiers = 0;
  if ((flags & pm::KC_ALT) != 0) modifiers |= kModAlt;
  if ((flags & pm::KC_CTRL) != 0) modifiers |= kModCtrl;
  if ((flags & pm::KC_SHIFT) != 0) modifiers |= kModShift;
  return KeyIndexOf(MakeKeyCode(scanCode, modifiers));
}

int DispatchKey(pm::HAB hab, int keyIndex) {
  if (keyIndex < 0 || keyIndex >= kKeyCount) return 0;
  EngineState& engine = Engine();
  DefinitionSet& defs = engine.definitions;
  const BindingCode code = defs.defs[static_cast<std::size_t>(keyIndex)];
  switch (code) {
    case NOTHING: return 0;
    case HOTVIEW: PostToMain(pm::UM_SHOWMAIN); return 1;
    case TOGFOR: return ToggleRingStep(RingDirection::Forward);
    case TOGBACK: return ToggleRingStep(RingDirection::Backward);
    case TOGMIN: return ToggleRingCommand(pm::SC_MINIMIZE);
    case TOGMAX: return ToggleRingCommand(pm::SC_MAXIMIZE);
    case TOGRES: return ToggleRingCommand(pm::SC_RESTORE);
    case MINALL: return AllWindowsCommand(pm::SC_MINIMIZE);
    case MAXALL: return AllWindowsCommand(pm::SC_MAXIMIZE);
    case RESALL: return AllWindowsCommand(pm::SC_RESTORE);
    case LOCKUP:
      if (engine.services.lock != nullptr) engine.services.lock->LockupSystem(hab);
      return 1;
    case SHUTDOWN: PostToMain(pm::UM_SHUTDOWN); return 1;
    default: break;
  }
  if (!IsSessionBinding(code)) return 0;
  const int slot = SessionSlotOf(code);
  const int flag = SessionFlagIndex(slot);
  const pm::ULONG post = defs.sessflag[static_cast<std::size_t>(flag)] != 0 ? pm::WM_SYSCOMMAND
                                                                           : pm::WM_NULL;
  return SwitchSession(defs.sessname[static_cast<std::size_t>(slot)].data(), post, pm::SC_MAXIMIZE,
                       pm::kFalse, defs.exacflag[static_cast<std::size_t>(flag)]);
}

}  // namespace quarvel::engine
