// What the input thread learns about the server's keyboard: the XKB key names of its
// keycodes and which modifier bits Alt, Num Lock and Scroll Lock occupy. Read at start
// and again after every MappingNotify.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include "platform/input/key_message.h"
#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

// Turns on XKB for the connection and asks for detectable auto-repeat, so that a held key
// reports key presses only. False when the server lacks XKB.
bool EnableDetectableAutoRepeat(xcb_connection_t* connection);

// Fills `names`; false when the server has no XKB key names (the caller then falls back
// to evdev numbering).
bool QueryKeyNames(xcb_connection_t* connection, KeyNames& names);

ModifierMasks QueryModifierMasks(xcb_connection_t* connection, xcb_key_symbols_t* symbols);

}  // namespace quarvel::platform::input
