// The WM_CHAR message the hook expects for one X key event.
//
// First parameter: key flags in bits 0-15 (KC_ALT, KC_CTRL, KC_SHIFT, KC_KEYUP), a repeat
// count of 1 in bits 16-23, the scan code in bits 24-31. Second parameter: the virtual
// key in bits 16-31, set for the modifier and lock keys the hook filters. X reports the
// modifiers as they were before the event, so a modifier key's own press lacks its own
// bit: it is added here (right Ctrl pressed alone is Ctrl+right Ctrl).
#pragma once

#include <cstdint>

#include "platform/pm/records.h"

namespace quarvel::platform::input {

// Which X modifier bits mean what on this server.
struct ModifierMasks {
  std::uint16_t shift = 0x01;  // ShiftMask
  std::uint16_t lock = 0x02;   // LockMask: Caps Lock
  std::uint16_t control = 0x04;
  std::uint16_t alt = 0x08;    // the modifier that holds Alt_L (Mod1 usually)
  std::uint16_t numLock = 0x10;
  std::uint16_t scrollLock = 0;  // 0 when Scroll Lock is on no modifier

  // The lock bits, which a hot key ignores.
  std::uint16_t Locks() const { return static_cast<std::uint16_t>(lock | numLock | scrollLock); }
};

// The virtual key of a scan code: VK_SHIFT, VK_CTRL, VK_ALT, VK_CAPSLOCK, VK_NUMLOCK, or 0.
pm::USHORT VirtualKeyOf(std::uint8_t scanCode);

struct KeyEvent {
  std::uint8_t scanCode = 0;
  bool release = false;
  std::uint16_t state = 0;  // X modifier state before the event
  std::uint32_t time = 0;
  std::int16_t rootX = 0;
  std::int16_t rootY = 0;
};

pm::QMSG MakeKeyMessage(const KeyEvent& event, const ModifierMasks& masks);

// The X modifiers of a key table combination (KeyCode bits Alt 0x01, Ctrl 0x02, Shift
// 0x04) as a grab must name them: without the key's own modifier, which X does not yet
// report when the key goes down.
std::uint16_t GrabModifiers(std::uint8_t scanCode, std::uint16_t keyCodeModifiers,
                            const ModifierMasks& masks);

}  // namespace quarvel::platform::input
