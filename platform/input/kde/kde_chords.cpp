/*
 * Turns key codes into Qt chords by simulating each press on a compiled xkb keymap. A factory
 * compiles the keymap and looks up its modifier indices once; after that the object is only read.
 * Resolve does the work: it holds the modifiers in a temporary xkb state, takes the keysym, drops
 * the modifiers that chose its level and converts the rest to a Qt code. The chord, its readable
 * name and the duplicate-free table are all derived from that one result.
 */
#include "platform/input/kde/kde_chords.h"

#include <QtCore/qnamespace.h>
#include <xkbcommon/xkbcommon.h>

#include <QChar>
#include <QString>
#include <set>

#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

namespace {

// Plain ints, so that modifier bits and a key code combine in one int: Ctrl (0x04000000) with A
// (0x41) is 0x04000041.
constexpr int kShift = Qt::ShiftModifier;
constexpr int kCtrl = Qt::ControlModifier;
constexpr int kAlt = Qt::AltModifier;
constexpr int kKeypad = Qt::KeypadModifier;

// Keys that are no character, as Qt names them.
struct KeysymKey {
  xkb_keysym_t keysym;
  int key;
};
constexpr KeysymKey kSpecialKeys[] = {
    {XKB_KEY_Escape, Qt::Key_Escape},
    {XKB_KEY_Tab, Qt::Key_Tab},
    {XKB_KEY_ISO_Left_Tab, Qt::Key_Backtab},
    {XKB_KEY_BackSpace, Qt::Key_Backspace},
    {XKB_KEY_Return, Qt::Key_Return},
    {XKB_KEY_Insert, Qt::Key_Insert},
    {XKB_KEY_Delete, Qt::Key_Delete},
    {XKB_KEY_Clear, Qt::Key_Delete},
    {XKB_KEY_Pause, Qt::Key_Pause},
    {XKB_KEY_Print, Qt::Key_Print},
    {XKB_KEY_Sys_Req, Qt::Key_SysReq},
    {XKB_KEY_Home, Qt::Key_Home},
    {XKB_KEY_End, Qt::Key_End},
    {XKB_KEY_Left, Qt::Key_Left},
    {XKB_KEY_Up, Qt::Key_Up},
    {XKB_KEY_Right, Qt::Key_Right},
    {XKB_KEY_Down, Qt::Key_Down},
    {XKB_KEY_Prior, Qt::Key_PageUp},
    {XKB_KEY_Next, Qt::Key_PageDown},
    {XKB_KEY_Shift_L, Qt::Key_Shift},
    {XKB_KEY_Shift_R, Qt::Key_Shift},
    {XKB_KEY_Shift_Lock, Qt::Key_Shift},
    {XKB_KEY_Control_L, Qt::Key_Control},
    {XKB_KEY_Control_R, Qt::Key_Control},
    {XKB_KEY_Meta_L, Qt::Key_Meta},
    {XKB_KEY_Meta_R, Qt::Key_Meta},
    {XKB_KEY_Alt_L, Qt::Key_Alt},
    {XKB_KEY_Alt_R, Qt::Key_Alt},
    {XKB_KEY_Caps_Lock, Qt::Key_CapsLock},
    {XKB_KEY_Num_Lock, Qt::Key_NumLock},
    {XKB_KEY_Scroll_Lock, Qt::Key_ScrollLock},
    {XKB_KEY_Super_L, Qt::Key_Super_L},
    {XKB_KEY_Super_R, Qt::Key_Super_R},
    {XKB_KEY_Menu, Qt::Key_Menu},
    {XKB_KEY_Hyper_L, Qt::Key_Hyper_L},
    {XKB_KEY_Hyper_R, Qt::Key_Hyper_R},
    {XKB_KEY_Help, Qt::Key_Help},
    {XKB_KEY_KP_Space, Qt::Key_Space},
    {XKB_KEY_KP_Tab, Qt::Key_Tab},
    {XKB_KEY_KP_Enter, Qt::Key_Enter},
    {XKB_KEY_KP_Home, Qt::Key_Home},
    {XKB_KEY_KP_Left, Qt::Key_Left},
    {XKB_KEY_KP_Up, Qt::Key_Up},
    {XKB_KEY_KP_Right, Qt::Key_Right},
    {XKB_KEY_KP_Down, Qt::Key_Down},
    {XKB_KEY_KP_Prior, Qt::Key_PageUp},
    {XKB_KEY_KP_Next, Qt::Key_PageDown},
    {XKB_KEY_KP_End, Qt::Key_End},
    {XKB_KEY_KP_Begin, Qt::Key_Clear},
    {XKB_KEY_KP_Insert, Qt::Key_Insert},
    {XKB_KEY_KP_Delete, Qt::Key_Delete},
    {XKB_KEY_KP_Equal, Qt::Key_Equal},
    {XKB_KEY_KP_Multiply, Qt::Key_Asterisk},
    {XKB_KEY_KP_Add, Qt::Key_Plus},
    {XKB_KEY_KP_Separator, Qt::Key_Comma},
    {XKB_KEY_KP_Subtract, Qt::Key_Minus},
    {XKB_KEY_KP_Decimal, Qt::Key_Period},
    {XKB_KEY_KP_Divide, Qt::Key_Slash},
    {XKB_KEY_ISO_Level3_Shift, Qt::Key_AltGr},
    {XKB_KEY_Mode_switch, Qt::Key_Mode_switch},
    {XKB_KEY_Multi_key, Qt::Key_Multi_key},
};

// Keys KGlobalAccel takes as modifiers: bound alone, such a chord would catch the
// modifier of every other chord.
bool IsModifierKey(int key) {
  // Scroll Lock and Menu are not listed, so they can be bound on their own.
  switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Mode_switch: return true;
    default: return false;
  }
}

bool IsLatinLetter(xkb_keysym_t keysym) {
  return (keysym >= 'a' && keysym <= 'z') || (keysym >= 'A' && keysym <= 'Z');
}

// The Latin letter another layout of the keymap gives the key, for a chord with Ctrl,
// as long as no key of an earlier layout gives it too; NoSymbol when there is none.
xkb_keysym_t LatinKeysymOf(xkb_state* state, xkb_keycode_t code) {
  xkb_keymap* keymap = xkb_state_get_keymap(state);
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, code);
  const xkb_layout_index_t current = xkb_state_key_get_layout(state, code);
  xkb_keysym_t found = XKB_KEY_NoSymbol;
  xkb_layout_index_t foundIn = 0;
  for (xkb_layout_index_t layout = 0; layout < layouts; ++layout) {
    // The caller has already found that the current layout's keysym is no Latin letter.
    if (layout == current) continue;
    const xkb_keysym_t* syms = nullptr;
    // The level is computed for this layout under the same held modifiers, since the key's type,
    // and so its levels, can differ between layouts.
    const xkb_level_index_t level = xkb_state_key_get_level(state, code, layout);
    if (xkb_keymap_key_get_syms_by_level(keymap, code, layout, level, &syms) == 1 &&
        IsLatinLetter(syms[0])) {
      found = syms[0];
      foundIn = layout;
      // Only the first layout with a letter is considered; if the check below rejects that letter,
      // later layouts are not tried.
      break;
    }
  }
  if (found == XKB_KEY_NoSymbol) return found;
  xkb_state* query = xkb_state_new(keymap);
  if (query == nullptr) return XKB_KEY_NoSymbol;
  // Looks through the earlier layouts, with no modifiers held, for a key that gives the same
  // letter. With layouts French, US, the French comma key would take "m" from the US layout, but
  // another French key already gives "m", so the result is NoSymbol and the chord keeps the comma.
  // With Russian, US no Russian key gives a Latin letter, so the US one stands.
  for (xkb_layout_index_t earlier = 0; earlier < foundIn && found != XKB_KEY_NoSymbol; ++earlier) {
    xkb_state_update_mask(query, 0, 0, 0, 0, 0, earlier);
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key < xkb_keymap_max_keycode(keymap);
         ++key) {
      if (xkb_state_key_get_one_sym(query, key) == found) {
        found = XKB_KEY_NoSymbol;
        break;
      }
    }
  }
  xkb_state_unref(query);
  return found;
}

// The Qt key of the key's keysym; `modified`: the chord keeps a modifier, which has KWin
// prefer a Latin letter.
int QtKeyOf(xkb_keysym_t keysym, bool modified, xkb_state* state, xkb_keycode_t code) {
  if (modified && !IsLatinLetter(keysym)) {
    const xkb_keysym_t latin = LatinKeysymOf(state, code);
    // Without a substitute the key keeps its own keysym, so a digit or punctuation key can still
    // form a chord with modifiers.
    if (latin != XKB_KEY_NoSymbol) keysym = latin;
  }
  return QtKeyOfKeysym(keysym, xkb_keysym_to_utf32(keysym));
}

}  // namespace

int QtKeyOfKeysym(std::uint32_t keysym, char32_t text) {
  if (keysym >= XKB_KEY_F1 && keysym <= XKB_KEY_F35) {
    // Both enumerations number the function keys consecutively, so the offset carries over:
    // XKB_KEY_F5 is 4 past F1 and gives Qt::Key_F5.
    return Qt::Key_F1 + static_cast<int>(keysym - XKB_KEY_F1);
  }
  if (keysym >= XKB_KEY_KP_0 && keysym <= XKB_KEY_KP_9) {
    return Qt::Key_0 + static_cast<int>(keysym - XKB_KEY_KP_0);
  }
  // Clearing bit 0x20 turns "a" (0x61) into 0x41, which is Qt::Key_A, and leaves "A" as it is.
  if (IsLatinLetter(keysym)) return static_cast<int>(keysym & ~0x20u);  // upper case
  // The table has to be searched before the character is used: Escape, Tab and Return also have
  // control characters, which would otherwise be returned as key codes.
  for (const KeysymKey& special : kSpecialKeys) {
    if (special.keysym == keysym) return special.key;
  }
  if (keysym >= XKB_KEY_dead_grave && keysym <= XKB_KEY_dead_abovecomma) {
    return Qt::Key_Dead_Grave + static_cast<int>(keysym - XKB_KEY_dead_grave);
  }
  if (text == 0 || text > 0x10FFFF) return 0;
  // Digits of other scripts map to the same keys as ASCII ones: the Arabic-Indic three (U+0663)
  // has digit value 3 and gives Qt::Key_3.
  if (QChar::isDigit(text)) return Qt::Key_0 + QChar::digitValue(text);
  return static_cast<int>(QChar::toUpper(text));
}

// Owns one reference to the context and one to the keymap. Either may still be null when it is
// destroyed, because the factories give up by letting a partly filled object go.
struct KdeChords::Keymap {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_layout_index_t layout = 0;
  bool keypadModifier = false;
  xkb_mod_index_t shift = XKB_MOD_INVALID;
  xkb_mod_index_t ctrl = XKB_MOD_INVALID;
  xkb_mod_index_t alt = XKB_MOD_INVALID;
  ~Keymap() {
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
};

namespace {

// The step both factories share. It takes ownership, so returning null for a keymap that did not
// compile also frees the context.
std::unique_ptr<KdeChords::Keymap> Prepared(std::unique_ptr<KdeChords::Keymap> keymap,
                                            std::uint32_t layout, bool keypadModifier) {
  if (keymap->keymap == nullptr) return nullptr;
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts(keymap->keymap);
  // A layout number past the end falls back to the first layout: 2 in a keymap with two layouts
  // becomes 0.
  keymap->layout = layout < layouts ? layout : 0;
  keymap->keypadModifier = keypadModifier;
  // A modifier the keymap lacks gives XKB_MOD_INVALID, which Resolve has to test before it shifts
  // by the index.
  keymap->shift = xkb_keymap_mod_get_index(keymap->keymap, XKB_MOD_NAME_SHIFT);
  keymap->ctrl = xkb_keymap_mod_get_index(keymap->keymap, XKB_MOD_NAME_CTRL);
  keymap->alt = xkb_keymap_mod_get_index(keymap->keymap, XKB_MOD_NAME_ALT);
  return keymap;
}

}  // namespace

std::unique_ptr<KdeChords> KdeChords::FromKeymap(std::string_view text, std::uint32_t layout,
                                                 bool keypadModifier) {
  auto keymap = std::make_unique<Keymap>();
  keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (keymap->context == nullptr) return nullptr;
  // The length is passed along because a string_view need not end in a null character.
  keymap->keymap =
      xkb_keymap_new_from_buffer(keymap->context, text.data(), text.size(),
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  keymap = Prepared(std::move(keymap), layout, keypadModifier);
  if (keymap == nullptr) return nullptr;
  return std::unique_ptr<KdeChords>(new KdeChords(std::move(keymap)));
}

std::unique_ptr<KdeChords> KdeChords::FromNames(const char* layout, const char* variant,
                                                bool keypadModifier) {
  auto keymap = std::make_unique<Keymap>();
  keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (keymap->context == nullptr) return nullptr;
  // Rules, model and options stay null, which has libxkbcommon fill in its defaults for them.
  xkb_rule_names names{};
  names.layout = layout;
  names.variant = variant;
  keymap->keymap = xkb_keymap_new_from_names(keymap->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  keymap = Prepared(std::move(keymap), 0, keypadModifier);
  if (keymap == nullptr) return nullptr;
  return std::unique_ptr<KdeChords>(new KdeChords(std::move(keymap)));
}

KdeChords::KdeChords(std::unique_ptr<Keymap> keymap) : keymap_(std::move(keymap)) {}
KdeChords::~KdeChords() = default;

KdeChords::Resolved KdeChords::Resolve(std::uint16_t keyCode) const {
  // The high byte is the scan code and the low byte holds the modifiers: 0x1E06 is scan code 0x1E
  // with Ctrl and Shift.
  const std::optional<std::uint32_t> keycode =
      EvdevKeycodeOf(static_cast<std::uint8_t>(keyCode >> 8));
  if (!keycode) return {};
  const xkb_keycode_t code = *keycode;
  const Keymap& map = *keymap_;
  int modifiers = 0;
  xkb_mod_mask_t depressed = 0;
  auto hold = [&](bool held, int qtModifier, xkb_mod_index_t index) {
    if (!held) return;
    modifiers |= qtModifier;
    // A modifier missing from the keymap cannot change the level, but it stays in `modifiers` and
    // so in the chord.
    if (index != XKB_MOD_INVALID) depressed |= xkb_mod_mask_t{1} << index;
  };
  hold((keyCode & 0x01) != 0, kAlt, map.alt);
  hold((keyCode & 0x02) != 0, kCtrl, map.ctrl);
  hold((keyCode & 0x04) != 0, kShift, map.shift);

  xkb_state* state = xkb_state_new(map.keymap);
  if (state == nullptr) return {};
  // No lock or latch is set, so the chord does not depend on whether Caps Lock or Num Lock is on.
  // The layout goes in as the locked one.
  xkb_state_update_mask(state, depressed, 0, 0, 0, 0, map.layout);
  Resolved resolved;
  resolved.keysym = xkb_state_key_get_one_sym(state, code);
  if (resolved.keysym != XKB_KEY_NoSymbol) {
    // The modifiers that chose the keysym's level do not count, except a Shift that only
    // made a letter upper case.
    int consumed = 0;
    // A modifier may be reported as consumed without being held; that does no harm, as `consumed`
    // is only masked out of `modifiers`.
    auto consumes = [&](xkb_mod_index_t index, int qtModifier) {
      if (index != XKB_MOD_INVALID &&
          xkb_state_mod_index_is_consumed2(state, code, index, XKB_CONSUMED_MODE_GTK) == 1) {
        consumed |= qtModifier;
      }
    };
    consumes(map.shift, kShift);
    consumes(map.alt, kAlt);
    consumes(map.ctrl, kCtrl);
    // Shift is given back only when it is the sole consumed modifier. For Ctrl+Shift+A, `consumed`
    // returns to 0 and the chord becomes 0x06000041; for Ctrl+Shift+1 the "!" is no letter, so
    // Shift is dropped. The key is looked up as modified because the chord would keep its Shift.
    if ((modifiers & kShift) != 0 && consumed == kShift &&
        QChar::isLetter(static_cast<char32_t>(QtKeyOf(resolved.keysym, true, state, code)))) {
      consumed = 0;
    }
    int relevant = modifiers & ~consumed;
    if (map.keypadModifier && resolved.keysym >= XKB_KEY_KP_Space &&
        resolved.keysym <= XKB_KEY_KP_Equal) {
      relevant |= kKeypad;
    }
    // The keypad bit counts as a modifier here too, so it alone is enough to start the search for
    // a Latin letter.
    const int qtKey = QtKeyOf(resolved.keysym, relevant != 0, state, code);
    // When this fails the chord stays 0 while the keysym remains set, so callers must test the
    // chord.
    if (qtKey != 0 && !IsModifierKey(qtKey)) resolved.chord = relevant | qtKey;
  }
  // Every path after the state is created has to reach this line; a return added above would leak
  // the state.
  xkb_state_unref(state);
  return resolved;
}

int KdeChords::ChordOf(std::uint16_t keyCode) const { return Resolve(keyCode).chord; }

std::string KdeChords::NameOf(std::uint16_t keyCode) const {
  const Resolved resolved = Resolve(keyCode);
  const int chord = resolved.chord;
  if (chord == 0) return "";
  std::string name;
  if ((chord & kCtrl) != 0) name += "Ctrl+";
  if ((chord & kAlt) != 0) name += "Alt+";
  if ((chord & kShift) != 0) name += "Shift+";
  if ((chord & kKeypad) != 0) name += "Num+";
  // Removes the modifier bits, leaving the bare key code for the range checks below.
  const int key = chord & ~static_cast<int>(Qt::KeyboardModifierMask);
  if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
    return name + "F" + std::to_string(key - Qt::Key_F1 + 1);
  // Qt numbers keys without a character from 0x01000000 up, so anything lower is a code point.
  if (key < 0x01000000) {
    // The character, upper-cased as Qt names it.
    const char32_t character = static_cast<char32_t>(key);
    return name + QString::fromUcs4(&character, 1).toStdString();
  }
  char text[64] = {};
  // Other keys go by their xkb keysym name, not Qt's: Page Up reads "Prior" and keypad Enter
  // "KP_Enter".
  if (xkb_keysym_get_name(resolved.keysym, text, sizeof text) > 0) return name + text;
  return name + "?";
}

// Slots line up with those of `keys`, and the lowest index wins a shared chord. Without the keypad
// modifier, Home and keypad Home both give Qt::Key_Home: the one listed first gets the chord, the
// other stays 0. Reordering the table can therefore change which key works.
std::array<int, kBindableKeys> KdeChords::ChordsOf(const BoundKeys& keys) const {
  std::array<int, kBindableKeys> chords{};
  std::set<int> named;
  for (std::size_t index = 0; index < keys.size(); ++index) {
    if (keys[index] == 0) continue;
    const int chord = ChordOf(keys[index]);
    // insert reports false in `second` for a chord already taken, which leaves this slot at 0.
    if (chord != 0 && named.insert(chord).second) chords[index] = chord;
  }
  return chords;
}

}  // namespace quarvel::platform::input
