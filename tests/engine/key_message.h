// Building the WM_CHAR messages the input layer hands to the hook.
#pragma once

#include <cstdint>

#include "platform/pm/messages.h"
#include "platform/pm/records.h"

namespace quarvel::testing {

inline pm::QMSG KeyMessage(std::uint8_t scanCode, pm::USHORT flags, pm::USHORT virtualKey = 0) {
  pm::QMSG message{};
  message.msg = pm::WM_CHAR;
  message.mp1 = pm::MpFrom2Short(flags, static_cast<pm::USHORT>((scanCode << 8) | 1));
  message.mp2 = pm::MpFrom2Short(0, virtualKey);
  return message;
}

// The flags of a key-down with Alt, Ctrl and Shift as the modifier bits 0x01, 0x02, 0x04.
inline pm::USHORT DownFlags(unsigned modifiers) {
  pm::USHORT flags = 0x0004;  // a scan code is present
  if (modifiers & 0x01) flags |= pm::KC_ALT;
  if (modifiers & 0x02) flags |= pm::KC_CTRL;
  if (modifiers & 0x04) flags |= pm::KC_SHIFT;
  return flags;
}

}  // namespace quarvel::testing
