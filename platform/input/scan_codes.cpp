/*
 * Holds the fixed table of scan codes with their XKB names and evdev codes, and converts between
 * scan codes and keycodes. ScanCodeMap resolves the table once against the server's key names into
 * two arrays, one per direction, so later lookups are plain indexing. EvdevKeycodeOf bypasses the
 * map and relies on the evdev numbering alone. In both arrays 0 means no entry, which works
 * because no key in the table has scan code 0 and X keycodes start at 8.
 */
#include "platform/input/scan_codes.h"

#include <algorithm>
#include <cstring>

namespace quarvel::platform::input {

namespace {

// clang-format off
constexpr ScanKey kScanKeys[] = {
    {0x01, 1, "ESC"},
    {0x02, 2, "AE01"}, {0x03, 3, "AE02"}, {0x04, 4, "AE03"}, {0x05, 5, "AE04"}, {0x06, 6, "AE05"},
    {0x07, 7, "AE06"}, {0x08, 8, "AE07"}, {0x09, 9, "AE08"}, {0x0A, 10, "AE09"}, {0x0B, 11, "AE10"},
    {0x0C, 12, "AE11"}, {0x0D, 13, "AE12"}, {0x0E, 14, "BKSP"}, {0x0F, 15, "TAB"},
    {0x10, 16, "AD01"}, {0x11, 17, "AD02"}, {0x12, 18, "AD03"}, {0x13, 19, "AD04"}, {0x14, 20, "AD05"},
    {0x15, 21, "AD06"}, {0x16, 22, "AD07"}, {0x17, 23, "AD08"}, {0x18, 24, "AD09"}, {0x19, 25, "AD10"},
    {0x1A, 26, "AD11"}, {0x1B, 27, "AD12"}, {0x1C, 28, "RTRN"}, {0x1D, 29, "LCTL"},
    {0x1E, 30, "AC01"}, {0x1F, 31, "AC02"}, {0x20, 32, "AC03"}, {0x21, 33, "AC04"}, {0x22, 34, "AC05"},
    {0x23, 35, "AC06"}, {0x24, 36, "AC07"}, {0x25, 37, "AC08"}, {0x26, 38, "AC09"},
    {0x27, 39, "AC10"}, {0x28, 40, "AC11"}, {0x29, 41, "TLDE"}, {0x2A, 42, "LFSH"}, {0x2B, 43, "BKSL"},
    {0x2C, 44, "AB01"}, {0x2D, 45, "AB02"}, {0x2E, 46, "AB03"}, {0x2F, 47, "AB04"}, {0x30, 48, "AB05"},
    {0x31, 49, "AB06"}, {0x32, 50, "AB07"}, {0x33, 51, "AB08"}, {0x34, 52, "AB09"}, {0x35, 53, "AB10"},
    {0x36, 54, "RTSH"}, {0x37, 55, "KPMU"}, {0x38, 56, "LALT"}, {0x39, 57, "SPCE"}, {0x3A, 58, "CAPS"},
    {0x3B, 59, "FK01"}, {0x3C, 60, "FK02"}, {0x3D, 61, "FK03"}, {0x3E, 62, "FK04"}, {0x3F, 63, "FK05"},
    {0x40, 64, "FK06"}, {0x41, 65, "FK07"}, {0x42, 66, "FK08"}, {0x43, 67, "FK09"}, {0x44, 68, "FK10"},
    {0x45, 69, "NMLK"}, {0x46, 70, "SCLK"},
    {0x47, 71, "KP7"}, {0x48, 72, "KP8"}, {0x49, 73, "KP9"}, {0x4A, 74, "KPSU"},
    {0x4B, 75, "KP4"}, {0x4C, 76, "KP5"}, {0x4D, 77, "KP6"}, {0x4E, 78, "KPAD"},
    {0x4F, 79, "KP1"}, {0x50, 80, "KP2"}, {0x51, 81, "KP3"}, {0x52, 82, "KP0"}, {0x53, 83, "KPDL"},
    {kScanSysRq, 99, "PRSC"},  // the Print Screen key with Alt
    {0x56, 86, "LSGT"}, {0x57, 87, "FK11"}, {0x58, 88, "FK12"},
    {0x5A, 96, "KPEN"}, {kScanRightCtrl, 97, "RCTL"}, {0x5C, 98, "KPDV"},
    {kScanPrint, 99, "PRSC"}, {0x5F, 119, "PAUS"},
    {0x60, 102, "HOME"}, {0x61, 103, "UP"}, {0x62, 104, "PGUP"}, {0x63, 105, "LEFT"},
    {0x64, 106, "RGHT"}, {0x65, 107, "END"}, {0x66, 108, "DOWN"}, {0x67, 109, "PGDN"},
    {0x68, 110, "INS"}, {0x69, 111, "DELE"},
};
// clang-format on

constexpr std::uint8_t kKeycodeOffset = 8;  // keycode = evdev code + 8

// Names shorter than four characters are padded with NUL and full ones have no terminator, so the
// length is found within the array: UP has length 2, AE01 has length 4.
bool NameIs(const std::array<char, 4>& name, std::string_view wanted) {
  const std::size_t length = std::find(name.begin(), name.end(), '\0') - name.begin();
  return std::string_view(name.data(), length) == wanted;
}

}  // namespace

std::span<const ScanKey> ScanKeys() { return kScanKeys; }

// The pointer leads into the static table and stays valid for the whole run.
const ScanKey* FindScanKey(std::uint8_t scanCode) {
  for (const ScanKey& key : kScanKeys) {
    if (key.scanCode == scanCode) return &key;
  }
  return nullptr;
}

// Escape, for example, has evdev code 1 and gives keycode 9.
std::optional<std::uint32_t> EvdevKeycodeOf(std::uint8_t scanCode) {
  const ScanKey* key = FindScanKey(scanCode);
  if (key == nullptr) return std::nullopt;
  return std::uint32_t{key->evdevCode} + kKeycodeOffset;
}

// With names given, a key whose name is not found is left out; it does not fall back to evdev + 8
// on its own. Only a null pointer selects that numbering, and it does so for the whole table.
ScanCodeMap::ScanCodeMap(const KeyNames* names) {
  for (const ScanKey& key : kScanKeys) {
    std::uint8_t keycode = 0;
    if (names == nullptr) {
      // Fits in a byte: the largest evdev code in the table is 119, which gives 127.
      keycode = static_cast<std::uint8_t>(key.evdevCode + kKeycodeOffset);
    } else {
      // Running downwards without a break lets the last match, the lowest keycode, overwrite the
      // earlier ones.
      for (int code = 255; code >= 8; --code) {  // the lowest keycode of a name wins
        if (NameIs((*names)[static_cast<std::size_t>(code)], key.xkbName)) {
          keycode = static_cast<std::uint8_t>(code);
        }
      }
    }
    if (keycode == 0) continue;
    // Set for both Print Screen scan codes, so KeycodeOf gives the same keycode for 0x54 and 0x5D.
    // The reverse array has room for one of them, and keeps 0x5D.
    keycodeOfScan_[key.scanCode] = keycode;
    // The Print Screen key reports 0x5D unless Alt is down; see ScanCodeOf.
    if (key.scanCode != kScanSysRq) scanOfKeycode_[keycode] = key.scanCode;
  }
}

std::optional<std::uint8_t> ScanCodeMap::KeycodeOf(std::uint8_t scanCode) const {
  const std::uint8_t keycode = keycodeOfScan_[scanCode];
  if (keycode == 0) return std::nullopt;
  return keycode;
}

std::optional<std::uint8_t> ScanCodeMap::ScanCodeOf(std::uint8_t keycode, bool altDown) const {
  const std::uint8_t scan = scanOfKeycode_[keycode];
  if (scan == 0) return std::nullopt;
  // The array knows this key only as 0x5D, so Alt has to be applied here: with evdev numbering,
  // keycode 107 gives 0x54 with Alt down and 0x5D without.
  if (scan == kScanPrint && altDown) return kScanSysRq;
  return scan;
}

}  // namespace quarvel::platform::input
