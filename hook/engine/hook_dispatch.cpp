/*
 * Turns a keyboard message into a key index, and the index into an action. PressedKeyIndex reads
 * just the message and constant data, so it needs no lock, while DispatchKey works on the shared
 * state and view. Its steps depend on their order: Begin, DecideKey, the verdict, then CarryOut.
 */
#include "hook/engine/hook_dispatch.h"

#include "hook/engine/carry_out.h"
#include "hook/engine/key_decision.h"
#include "hook/engine/key_table.h"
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
    // Both Ctrl keys arrive as VK_CTRL, so the scan code tells them apart.
    case pm::VK_CTRL: return scanCode != kRightCtrlScanCode;  // right Ctrl is a key of its own
    default: return false;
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
  // For example, 0 pressed with Ctrl and Shift held combines kModCtrl and kModShift with its scan
  // code and gives index 339.
  return KeyIndexOf(MakeKeyCode(scanCode, modifiers));
}

int DispatchKey(pm::HAB hab, int keyIndex, VerdictCall verdict) {
  EngineState& engine = Engine();
  // The range is tested first because -1 cast to size_t would index far past defs.
  if (keyIndex < 0 || keyIndex >= kKeyCount ||
      engine.definitions.defs[static_cast<std::size_t>(keyIndex)] == NOTHING) {
    // Most keys the hook sees: nothing to decide, nothing to carry out.
    if (verdict.call != nullptr) verdict.call(verdict.context, pm::kFalse);
    return 0;
  }
  platform::Desktop& desktop = ActiveDesktop();
  DesktopView& view = EngineView();
  view.Begin(desktop);
  const Decision decision = DecideKey(keyIndex, engine, view);
  const pm::BOOL consumed = decision.consumed ? pm::kTrue : pm::kFalse;
  if (verdict.call != nullptr) verdict.call(verdict.context, consumed);
  CarryOut(decision, engine, view, desktop, hab);
  return consumed;
}

}  // namespace quarvel::engine
