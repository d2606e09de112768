// Key table combinations as GNOME Shell accelerators.
//
// The key is named by its keycode ("<Control><Alt>0x2c"), a form mutter's accelerator
// parser takes besides keysym names: the chord is the physical key whatever the layout, as
// the profile means it, and it stays that key when the user switches layouts.
#pragma once

#include <cstdint>
#include <string>

namespace quarvel::platform::input {

// The accelerator of a key code (scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04); empty
// for a scan code that names no key.
std::string GnomeAccelerator(std::uint16_t keyCode);

}  // namespace quarvel::platform::input
