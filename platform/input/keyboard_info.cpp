/*
 * Asks the X server how its keyboard is set up, in blocking round trips. The XKB part switches on
 * detectable auto-repeat and copies the key names; the core protocol part searches the modifier
 * mapping for the bits that Alt, Num Lock and Scroll Lock occupy. Every reply is heap memory owned
 * by the caller, so each function copies what it needs and then frees it.
 */
#include "platform/input/keyboard_info.h"

#include <X11/keysym.h>
// xkb.h names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdlib>
#include <cstring>

namespace quarvel::platform::input {

namespace {

// The modifier bit whose keys include one of `keycodes` (a list ending in 0), or 0.
std::uint16_t MaskOf(xcb_get_modifier_mapping_reply_t* mapping, const xcb_keycode_t* keycodes) {
  // The mapping is a flat table of eight rows, one per modifier, each perModifier keycodes wide
  // and padded with 0. The first row holding a wanted keycode decides: a match in row 3 returns 1
  // << 3 = 0x08.
  if (mapping == nullptr || keycodes == nullptr) return 0;
  const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(mapping);
  const int perModifier = mapping->keycodes_per_modifier;
  for (int modifier = 0; modifier < 8; ++modifier) {
    for (int k = 0; k < perModifier; ++k) {
      const xcb_keycode_t code = map[modifier * perModifier + k];
      if (code == 0) continue;
      for (const xcb_keycode_t* wanted = keycodes; *wanted != 0; ++wanted) {
        if (*wanted == code) return static_cast<std::uint16_t>(1u << modifier);
      }
    }
  }
  return 0;
}

// Whether modifier `modifier` (0 Shift, 1 Lock, ...) has a key.
bool HasKey(xcb_get_modifier_mapping_reply_t* mapping, int modifier) {
  const xcb_keycode_t* map = xcb_get_modifier_mapping_keycodes(mapping);
  const int perModifier = mapping->keycodes_per_modifier;
  for (int k = 0; k < perModifier; ++k) {
    if (map[modifier * perModifier + k] != 0) return true;
  }
  return false;
}

std::uint16_t MaskOfKeysym(xcb_get_modifier_mapping_reply_t* mapping, xcb_key_symbols_t* symbols,
                           xcb_keysym_t keysym) {
  // The list is allocated for the caller and is null when no key carries the keysym; MaskOf then
  // returns 0, and freeing null does nothing.
  xcb_keycode_t* keycodes = xcb_key_symbols_get_keycode(symbols, keysym);
  const std::uint16_t mask = MaskOf(mapping, keycodes);
  std::free(keycodes);
  return mask;
}

}  // namespace

bool EnableDetectableAutoRepeat(xcb_connection_t* connection) {
  // XKB requests are valid only after this version exchange, so it has to come before the flags
  // request and before QueryKeyNames on the same connection.
  xcb_xkb_use_extension_reply_t* use = xcb_xkb_use_extension_reply(
      connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
      nullptr);
  const bool supported = use != nullptr && use->supported != 0;
  std::free(use);
  if (!supported) return false;
  xcb_xkb_per_client_flags_reply_t* flags = xcb_xkb_per_client_flags_reply(
      connection,
      xcb_xkb_per_client_flags(connection, XCB_XKB_ID_USE_CORE_KBD,
                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT,
                               XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT, 0, 0, 0),
      nullptr);
  // The reply carries the flags now in force, so this also yields false when the server knows XKB
  // but did not take the flag.
  const bool set =
      flags != nullptr && (flags->value & XCB_XKB_PER_CLIENT_FLAG_DETECTABLE_AUTO_REPEAT) != 0;
  std::free(flags);
  return set;
}

bool QueryKeyNames(xcb_connection_t* connection, KeyNames& names) {
  // Cleared first, so that a failed query leaves no names from an earlier keymap behind.
  for (auto& name : names) name.fill('\0');
  xcb_xkb_get_names_reply_t* reply = xcb_xkb_get_names_reply(
      connection,
      xcb_xkb_get_names(connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_NAME_DETAIL_KEY_NAMES),
      nullptr);
  if (reply == nullptr) return false;
  xcb_xkb_get_names_value_list_t list{};
  // The list's pointers lead into the reply, which must therefore stay allocated until the names
  // are copied.
  xcb_xkb_get_names_value_list_unpack(xcb_xkb_get_names_value_list(reply), reply->nTypes,
                                      reply->indicators, reply->virtualMods, reply->groupNames,
                                      reply->nKeys, reply->nKeyAliases, reply->nRadioGroups,
                                      reply->which, &list);
  const bool haveNames = (reply->which & XCB_XKB_NAME_DETAIL_KEY_NAMES) != 0 &&
                         list.keyNames != nullptr && reply->nKeys > 0;
  if (haveNames) {
    for (int i = 0; i < reply->nKeys; ++i) {
      const int keycode = reply->firstKey + i;
      // KeyNames has 256 entries; a larger keycode would write past its end.
      if (keycode > 255) break;
      // Copies exactly four characters, so a full-length name such as AE01 has no terminator.
      std::memcpy(names[static_cast<std::size_t>(keycode)].data(), list.keyNames[i].name, 4);
    }
  }
  std::free(reply);
  return haveNames;
}

ModifierMasks QueryModifierMasks(xcb_connection_t* connection, xcb_key_symbols_t* symbols) {
  ModifierMasks masks;
  xcb_get_modifier_mapping_reply_t* mapping = xcb_get_modifier_mapping_reply(
      connection, xcb_get_modifier_mapping(connection), nullptr);
  // Without a mapping the defaults of ModifierMasks stand.
  if (mapping == nullptr) return masks;
  // Alt keeps its default bit when no modifier holds Alt_L, whereas the two locks below are set to
  // 0 when not found, which drops them from Locks().
  if (const std::uint16_t alt = MaskOfKeysym(mapping, symbols, XK_Alt_L)) masks.alt = alt;
  masks.numLock = MaskOfKeysym(mapping, symbols, XK_Num_Lock);
  masks.scrollLock = MaskOfKeysym(mapping, symbols, XK_Scroll_Lock);
  // A lock no key sets never shows in a key's state: its combinations need no grab.
  if (!HasKey(mapping, 1)) masks.lock = 0;
  std::free(mapping);
  return masks;
}

}  // namespace quarvel::platform::input
