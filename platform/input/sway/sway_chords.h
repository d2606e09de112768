// Key table combinations as sway names them in `bindsym`, and the chords that sway's own
// configuration binds already.
//
// A combination's key is named by the keysym its scan code's key gives without
// modifiers in the keyboard layout XKB_DEFAULT_LAYOUT (and the other XKB_DEFAULT_*
// variables) names, as sway itself reads them; US when they are unset. bindsym matches
// keysyms, so a chord follows the layout, as it does in sway's own bindings.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quarvel::platform::input {

// A chord as sway compares them: modifier bits (below) and a keysym.
struct Chord {
  std::uint32_t modifiers = 0;
  std::uint32_t keysym = 0;
  friend auto operator<=>(const Chord&, const Chord&) = default;
};

inline constexpr std::uint32_t kChordShift = 0x01;
inline constexpr std::uint32_t kChordCtrl = 0x04;
inline constexpr std::uint32_t kChordAlt = 0x08;  // Mod1
inline constexpr std::uint32_t kChordMod4 = 0x40;

class ChordNames {
 public:
  // Null when no keymap can be built (xkeyboard-config missing).
  static std::unique_ptr<ChordNames> Create();
  ~ChordNames();

  // "Ctrl+Mod1+j" for a key code (scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04);
  // empty when the layout gives the key no keysym.
  std::string NameOf(std::uint16_t keyCode) const;
  // The chord of a key code, for comparison with the ones sway's configuration binds.
  Chord ChordOf(std::uint16_t keyCode) const;

 private:
  struct Keymap;
  explicit ChordNames(std::unique_ptr<Keymap> keymap);
  std::uint32_t KeysymOf(std::uint8_t scanCode) const;
  std::unique_ptr<Keymap> keymap_;
};

// Parses a chord as written after bindsym ("$mod+Shift+Return", "Ctrl+alt+J"); the
// variables are the configuration's `set $name value` lines. Nothing for a chord that
// names no keysym (a bindcode, a mouse button).
std::optional<Chord> ParseChord(std::string_view text,
                                const std::map<std::string, std::string>& variables);

// The chords that `bindsym` lines of a configuration text bind.
std::set<Chord> ConfiguredChords(std::string_view config);

}  // namespace quarvel::platform::input
