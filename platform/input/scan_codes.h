// The scan codes of the key table and the X keycodes of the keys they name.
//
// Each scan code names a key by its XKB key name (as the server's keymap calls it) and by
// its Linux evdev code; the keycode is looked up by name in the server's keymap, with
// evdev + 8 (the evdev and libinput drivers' numbering) where the keymap has no names.
// Print Screen and SysRq are one physical key: with Alt it reports 0x54, without 0x5D.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace quarvel::platform::input {

inline constexpr std::uint8_t kScanSysRq = 0x54;
inline constexpr std::uint8_t kScanPrint = 0x5D;
inline constexpr std::uint8_t kScanRightCtrl = 0x5B;

struct ScanKey {
  std::uint8_t scanCode;
  std::uint8_t evdevCode;
  std::string_view xkbName;
};

// Every key the scan codes name, including the modifier and lock keys.
std::span<const ScanKey> ScanKeys();

// The scan code's entry, or null when no key has it.
const ScanKey* FindScanKey(std::uint8_t scanCode);

// The keycode of the scan code's key in an evdev keymap (evdev code + 8), as the Wayland
// desktops number keys; nothing when no key has the scan code.
std::optional<std::uint32_t> EvdevKeycodeOf(std::uint8_t scanCode);

// The XKB names of the server's keycodes: names[keycode], 4 characters, empty if unnamed.
using KeyNames = std::array<std::array<char, 4>, 256>;

class ScanCodeMap {
 public:
  // Built from the server's key names; null: evdev + 8 for every key.
  explicit ScanCodeMap(const KeyNames* names);

  // The keycode of the scan code's key, or nothing when the keymap lacks that key.
  std::optional<std::uint8_t> KeycodeOf(std::uint8_t scanCode) const;
  // The scan code a key press reports, or nothing for a key without one.
  std::optional<std::uint8_t> ScanCodeOf(std::uint8_t keycode, bool altDown) const;

 private:
  std::array<std::uint8_t, 256> keycodeOfScan_{};  // 0: none
  std::array<std::uint8_t, 256> scanOfKeycode_{};  // 0: none
};

}  // namespace quarvel::platform::input
