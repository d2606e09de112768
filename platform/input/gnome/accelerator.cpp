#include "platform/input/gnome/accelerator.h"

#include <cstdio>

#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

namespace {

constexpr int kKeycodeOffset = 8;  // XKB keycode = evdev code + 8

}  // namespace

std::string GnomeAccelerator(std::uint16_t keyCode) {
  const ScanKey* key = FindScanKey(static_cast<std::uint8_t>(keyCode >> 8));
  if (key == nullptr || key->evdevCode == 0) return "";
  std::string text;
  if ((keyCode & 0x02) != 0) text += "<Control>";
  if ((keyCode & 0x01) != 0) text += "<Alt>";
  if ((keyCode & 0x04) != 0) text += "<Shift>";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", key->evdevCode + kKeycodeOffset);
  return text + code;
}

}  // namespace quarvel::platform::input
