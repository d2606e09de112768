// The passive key grabs on the root window: one per bound key combination and per
// combination of the lock modifiers (Caps Lock, Num Lock, Scroll Lock), so that a hot key
// works whatever locks are on. Re-synced by difference: only keys whose binding changed
// are grabbed or released.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/input/key_capture.h"
#include "platform/input/key_message.h"
#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

// One passive grab: a keycode with an exact modifier state.
struct KeyGrab {
  std::uint8_t keycode;
  std::uint16_t modifiers;
  friend bool operator==(const KeyGrab&, const KeyGrab&) = default;
};

// The grabs a key code needs: none when the keymap lacks its key.
std::vector<KeyGrab> GrabsFor(std::uint16_t keyCode, const ScanCodeMap& map,
                              const ModifierMasks& masks);

class GrabSet {
 public:
  GrabSet(xcb_connection_t* connection, xcb_window_t root, KeyNameLookup keyName);

  // Grabs what `wanted` adds and releases what it drops. A combination another client
  // holds is reported once on standard error; the other keys are grabbed all the same.
  void Sync(const BoundKeys& wanted, const ScanCodeMap& map, const ModifierMasks& masks);

  // Releases every grab, so that the next Sync grabs everything anew (after a keymap change).
  void ReleaseAll();

 private:
  std::string Describe(int keyIndex, std::uint16_t keyCode) const;

  xcb_connection_t* connection_;
  xcb_window_t root_;
  KeyNameLookup keyName_;
  BoundKeys held_{};
  std::array<bool, kBindableKeys> reported_{};
};

}  // namespace quarvel::platform::input
