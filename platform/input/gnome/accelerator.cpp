/*
 * Splits a key code into its scan code (high byte) and modifier bits (low byte); bits 0x03 put
 * "<Control><Alt>" before the hexadecimal keycode.
 */
#include "platform/input/gnome/accelerator.h"

#include <cstdio>

#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

std::string GnomeAccelerator(std::uint16_t keyCode) {
  const std::optional<std::uint32_t> keycode =
      EvdevKeycodeOf(static_cast<std::uint8_t>(keyCode >> 8));
  if (!keycode) return "";
  std::string text;
  if ((keyCode & 0x02) != 0) text += "<Control>";
  if ((keyCode & 0x01) != 0) text += "<Alt>";
  if ((keyCode & 0x04) != 0) text += "<Shift>";
  // Holds "0x", up to five digits and the terminator.
  char code[8];
  std::snprintf(code, sizeof code, "0x%02x", static_cast<unsigned>(*keycode));
  return text + code;
}

}  // namespace quarvel::platform::input
