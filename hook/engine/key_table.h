// Key codes and the table of the 446 bindable key combinations.
//
// A key code holds the scan code in its high byte and the modifiers in bits 0-2. A key's
// position in the table (its key index) is what the profile stores and what the key names
// are numbered by, so the order of the table is part of the stored format.
#pragma once

#include <array>
#include <cstdint>

namespace quarvel::engine {

using KeyCode = std::uint16_t;

inline constexpr KeyCode kModAlt = 0x01;
inline constexpr KeyCode kModCtrl = 0x02;
inline constexpr KeyCode kModShift = 0x04;

inline constexpr int kKeyCount = 446;

constexpr KeyCode MakeKeyCode(std::uint8_t scanCode, KeyCode modifiers) {
  return static_cast<KeyCode>((scanCode << 8) | modifiers);
}

extern const std::array<KeyCode, kKeyCount> KeyTable;

// The key index of `code`, or -1 when the table does not hold it. Gives the same answer as
// a search of the table from index 0, in constant time.
int KeyIndexOf(KeyCode code);

}  // namespace quarvel::engine
