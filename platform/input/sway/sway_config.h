// The key bindings of sway's own configuration, read as sway reads it: `set` variables,
// `include` files (globs, `~` and variables expanded, relative to the including file's
// folder), `bindsym`/`bindcode` lines and `{ }` blocks of them; bindings inside a
// `mode "name" { }` block act only in that mode and are left out. Also the keyboard
// layout the `input` settings give all keyboards, which turns keysyms into keys.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace quarvel::platform::input {

// Modifier bits as sway (wlroots) names them.
inline constexpr std::uint32_t kChordShift = 0x01;
inline constexpr std::uint32_t kChordCtrl = 0x04;
inline constexpr std::uint32_t kChordAlt = 0x08;  // Mod1
inline constexpr std::uint32_t kChordMod4 = 0x40;

// A binding's chord: modifier bits and a keysym (bindsym) or an XKB keycode (bindcode).
struct Chord {
  std::uint32_t modifiers = 0;
  std::uint32_t key = 0;
  friend auto operator<=>(const Chord&, const Chord&) = default;
};

struct KeyboardLayout {
  std::string rules, model, layout, variant, options;  // empty: the defaults
};

struct UserBindings {
  std::set<Chord> bySym;        // bindsym
  std::set<Chord> bySymToCode;  // bindsym --to-code: the keys of the first layout
  std::set<Chord> byCode;       // bindcode
  KeyboardLayout layout;
};

// Parses a chord as written after bindsym or bindcode; `codes` reads the key as a keycode.
// Nothing for a chord that names no key (a mouse button, an unknown name).
std::optional<Chord> ParseChord(std::string_view text, bool codes);

// Reads `text`, the configuration file at `path` (empty: relative includes are not
// followed), and every file it includes.
UserBindings ReadUserBindings(std::string_view text, const std::string& path);

// The path of the configuration sway runs with: its -c argument, else the first of the
// files it looks for that exists. `swaySocket` names sway's pid (sway-ipc.<uid>.<pid>.sock).
std::string SwayConfigPath(const std::string& swaySocket);

}  // namespace quarvel::platform::input
