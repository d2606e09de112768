// Key table combinations as sway's chords, by physical key: `bindcode` with the key's
// XKB keycode (evdev code + 8), so that a combination means the key at that place on a
// US keyboard whatever layout or layout group is in force, as on X11. And which of them
// the user's own bindings take, matched as sway matches a press.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/input/sway/sway_config.h"

namespace quarvel::platform::input {

// The chord of a key code (scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04) as sway sees
// its press: the modifiers held before the key went down (so right Ctrl, which the key
// table lists with its own Ctrl, is pressed without it) and the keycode. Nothing for a
// scan code without a key.
std::optional<Chord> CodeChordOf(std::uint16_t keyCode);

// "Ctrl+Mod1+Shift+38", as bindcode writes it; empty for a scan code without a key.
std::string BindcodeName(std::uint16_t keyCode);

// Which key table combinations the user's own bindings take, in the layout the
// configuration gives all keyboards (every group of it), matched as sway matches: a
// bindcode by keycode; a bindsym by the keysym the key gives with the modifiers (those
// the keysym consumes left out), or by the key's unshifted keysym with all of them.
class UserChords {
 public:
  // Null when no keymap can be built for the layout (xkeyboard-config missing).
  static std::unique_ptr<UserChords> Create(UserBindings bindings);
  ~UserChords();

  bool Takes(std::uint16_t keyCode) const;

 private:
  struct Keymap;
  UserChords(UserBindings bindings, std::unique_ptr<Keymap> keymap);
  UserBindings bindings_;
  std::unique_ptr<Keymap> keymap_;
};

}  // namespace quarvel::platform::input
