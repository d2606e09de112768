// Key table combinations as KWin reports them to KGlobalAccel: a Qt key code with Qt
// modifier bits, which names the keysym the key gives, not the key. So that a hot key
// stays on its physical key whatever the layout, the key is looked up in KWin's own
// keymap and layout, the way KWin turns a press into the code it matches:
//
// - the keysym the key gives with the chord's modifiers held (Shift changes the level);
// - the modifiers that did not choose that level (Ctrl+Shift+1 is Ctrl+! in a US layout,
//   Ctrl+Shift+A stays Ctrl+Shift+A: a letter keeps its Shift);
// - the keysym as Qt names keys: letters upper-cased, keypad digits as digits, the others
//   by a table or by their character, upper-cased; with Ctrl held, a key whose keysym is
//   no Latin letter takes the Latin letter another layout of the keymap gives it;
// - KWin 6 adds Qt's keypad modifier for keypad keys; KWin 5 does not, so there a keypad
//   key names the same chord as its counterpart in the main block.
//
// A key with no keysym, a modifier key on its own (KWin cannot tell right Ctrl alone from
// left Ctrl), and a key whose chord another key of the table already names, have none.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/input/key_capture.h"

struct xkb_context;
struct xkb_keymap;

namespace quarvel::platform::input {

class KdeChords {
 public:
  // From the keymap text KWin hands its clients, for layout `layout` of it. Null when the
  // text does not compile.
  static std::unique_ptr<KdeChords> FromKeymap(std::string_view text, std::uint32_t layout,
                                               bool keypadModifier);
  // From layout names (null: the XKB_DEFAULT_* variables, else US), where KWin gives no keymap.
  static std::unique_ptr<KdeChords> FromNames(const char* layout, const char* variant,
                                              bool keypadModifier);
  ~KdeChords();

  // The Qt code (modifiers | key) of a key code (scan code << 8 | Alt 0x01, Ctrl 0x02,
  // Shift 0x04), 0 when it has none.
  int ChordOf(std::uint16_t keyCode) const;
  // "Ctrl+Alt+Y": the chord as a user reads it; empty when there is none.
  std::string NameOf(std::uint16_t keyCode) const;
  // The chord of every key index of `keys`, 0 where there is none or an earlier index
  // names the same chord.
  std::array<int, kBindableKeys> ChordsOf(const BoundKeys& keys) const;

  struct Keymap;

 private:
  struct Resolved {
    int chord = 0;
    std::uint32_t keysym = 0;  // the keysym the key gives with the chord's modifiers
  };
  explicit KdeChords(std::unique_ptr<Keymap> keymap);
  Resolved Resolve(std::uint16_t keyCode) const;
  std::unique_ptr<Keymap> keymap_;
};

// The Qt key code of a keysym as Qt names it, 0 for a keysym Qt has no key for. `text`
// is the keysym's character (UTF-32), 0 when it has none.
int QtKeyOfKeysym(std::uint32_t keysym, char32_t text);

}  // namespace quarvel::platform::input
