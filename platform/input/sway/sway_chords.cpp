/*
 * Expresses key codes as sway chords and decides whether the user's own bindings already cover
 * one. CodeChordOf gives the physical form, a keycode with modifiers, which BindcodeName writes as
 * text and Takes uses as its starting point. Create compiles a keymap from the user's layout, and
 * Takes uses it to find the keysyms under which the same key press could be bound. The keymap is
 * not changed after Create.
 */
#include "platform/input/sway/sway_chords.h"

#include <xkbcommon/xkbcommon.h>

#include <array>

#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

std::optional<Chord> CodeChordOf(std::uint16_t keyCode) {
  const auto scanCode = static_cast<std::uint8_t>(keyCode >> 8);
  const std::optional<std::uint32_t> keycode = EvdevKeycodeOf(scanCode);
  if (!keycode) return std::nullopt;
  Chord chord;
  chord.key = *keycode;
  if ((keyCode & 0x01) != 0) chord.modifiers |= kChordAlt;
  // Right Ctrl is itself the key here, and its own modifier is not yet active when it goes down:
  // 0x5B02 becomes keycode 105 with no modifiers.
  if ((keyCode & 0x02) != 0 && scanCode != kScanRightCtrl) chord.modifiers |= kChordCtrl;
  if ((keyCode & 0x04) != 0) chord.modifiers |= kChordShift;
  return chord;
}

// Ctrl+Alt+A, key code 0x1E03, has evdev code 30 and so keycode 38, and gives "Ctrl+Mod1+38". A
// scan code without a key gives an empty string.
std::string BindcodeName(std::uint16_t keyCode) {
  const std::optional<Chord> chord = CodeChordOf(keyCode);
  if (!chord) return "";
  std::string text;
  if ((chord->modifiers & kChordCtrl) != 0) text += "Ctrl+";
  if ((chord->modifiers & kChordAlt) != 0) text += "Mod1+";
  if ((chord->modifiers & kChordShift) != 0) text += "Shift+";
  return text + std::to_string(chord->key);
}

struct UserChords::Keymap {
  struct Modifier {
    std::uint32_t bit;      // as a chord names it
    xkb_mod_index_t index;  // in the keymap; XKB_MOD_INVALID when it lacks the modifier
  };
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  std::array<Modifier, 3> modifiers{};
  // Also cleans up after a Create that stops halfway, so either pointer may still be null.
  ~Keymap() {
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
};

std::unique_ptr<UserChords> UserChords::Create(UserBindings bindings) {
  auto keymap = std::make_unique<Keymap>();
  keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (keymap->context == nullptr) return nullptr;
  const KeyboardLayout& layout = bindings.layout;
  // xkbcommon treats a null name as unset. The other pointers lead into `bindings`, which may
  // therefore be moved only after the keymap is compiled.
  auto name = [](const std::string& value) { return value.empty() ? nullptr : value.c_str(); };
  // Unset names: the XKB_DEFAULT_* variables, else the library's defaults, as sway does.
  const xkb_rule_names names{name(layout.rules), name(layout.model), name(layout.layout),
                             name(layout.variant), name(layout.options)};
  keymap->keymap = xkb_keymap_new_from_names(keymap->context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap->keymap == nullptr) return nullptr;
  auto modifier = [&keymap](std::uint32_t bit, const char* modName) {
    return Keymap::Modifier{bit, xkb_keymap_mod_get_index(keymap->keymap, modName)};
  };
  keymap->modifiers = {modifier(kChordShift, XKB_MOD_NAME_SHIFT),
                       modifier(kChordCtrl, XKB_MOD_NAME_CTRL),
                       modifier(kChordAlt, XKB_MOD_NAME_ALT)};
  return std::unique_ptr<UserChords>(new UserChords(std::move(bindings), std::move(keymap)));
}

UserChords::UserChords(UserBindings bindings, std::unique_ptr<Keymap> keymap)
    : bindings_(std::move(bindings)), keymap_(std::move(keymap)) {}
// Defined here because destroying the unique_ptr needs the complete Keymap type.
UserChords::~UserChords() = default;

// Tries the cheapest match first, the keycode itself, and then the keysyms of each layout the key
// has. A key without layouts in the keymap can match by keycode only.
bool UserChords::Takes(std::uint16_t keyCode) const {
  const std::optional<Chord> chord = CodeChordOf(keyCode);
  if (!chord) return false;
  if (bindings_.byCode.count(*chord) != 0) return true;
  xkb_keymap* keymap = keymap_->keymap;
  const auto keycode = static_cast<xkb_keycode_t>(chord->key);
  const xkb_layout_index_t layouts = xkb_keymap_num_layouts_for_key(keymap, keycode);
  for (xkb_layout_index_t group = 0; group < layouts; ++group) {
    // Raw: the key's unshifted keysym with every modifier held; --to-code bindings are
    // keys of the first layout only.
    const xkb_keysym_t* syms = nullptr;
    // Level 0 is the unshifted level. Shift+1 on a US layout is looked up here as Shift with the
    // keysym 1.
    const int raw = xkb_keymap_key_get_syms_by_level(keymap, keycode, group, 0, &syms);
    for (int i = 0; i < raw; ++i) {
      const Chord bySym{chord->modifiers, syms[i]};
      if (bindings_.bySym.count(bySym) != 0) return true;
      if (group == 0 && bindings_.bySymToCode.count(bySym) != 0) return true;
    }
    // Translated: the keysym the modifiers give, less the modifiers it consumes.
    xkb_state* state = xkb_state_new(keymap);
    if (state == nullptr) continue;
    xkb_mod_mask_t mask = 0;
    for (const auto& [bit, index] : keymap_->modifiers) {
      if ((chord->modifiers & bit) != 0 && index != XKB_MOD_INVALID) mask |= 1u << index;
    }
    // The mask goes in as pressed modifiers and the group as the locked layout, so the state
    // answers as if this layout were active.
    xkb_state_update_mask(state, mask, 0, 0, 0, 0, group);
    const xkb_mod_mask_t consumed =
        xkb_state_key_get_consumed_mods2(state, keycode, XKB_CONSUMED_MODE_XKB);
    // Modifiers that went into choosing the keysym are removed: Shift+1 on a US layout becomes
    // exclam with no modifiers, so a user binding on plain exclam matches.
    std::uint32_t left = chord->modifiers;
    for (const auto& [bit, index] : keymap_->modifiers) {
      if (index != XKB_MOD_INVALID && (consumed & (1u << index)) != 0) left &= ~bit;
    }
    const int translated = xkb_state_key_get_syms(state, keycode, &syms);
    bool taken = false;
    for (int i = 0; i < translated && !taken; ++i) {
      taken = bindings_.bySym.count(Chord{left, syms[i]}) != 0;
    }
    // The state is released before the result is acted on, so both outcomes free it.
    xkb_state_unref(state);
    if (taken) return true;
  }
  return false;
}

}  // namespace quarvel::platform::input
