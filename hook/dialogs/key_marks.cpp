/*
 * Shows which keys have a binding by marking the items of the key list and the key buttons, each
 * with the text of what the key does. The entry points differ in how they find the key; they share
 * one helper that looks up its code in the live definitions and its text in the dialog's function
 * list. That list must therefore be filled first, with each item at the index of its code. The
 * button marks also depend on the checked modifier and go stale when it changes.
 */
#include "hook/dialogs/key_marks.h"

#include <string>
#include <unordered_map>

#include "hook/dialogs/key_dialog_parts.h"
#include "platform/win/control_marks.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/frame_window.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {

// What a bound key does, as the function list names it (a slot by its session's name).
std::string WhatItDoes(pm::HWND dialog, engine::BindingCode code) {
  char text[kNameBytes] = {};
  // The binding code serves as the item index. The buffer starts zeroed, so a query that writes
  // nothing yields an empty text.
  WinSendDlgItemMsg(dialog, control::kFunctionList, pm::LM_QUERYITEMTEXT,
                    pm::MpFrom2Short(code, static_cast<pm::USHORT>(sizeof text)),
                    reinterpret_cast<pm::MPARAM>(text));
  return text;
}

bool Bound(engine::BindingCode code) {
  return code != engine::NOTHING && code <= engine::kLastValidBinding;
}

// Uses `key` as an index unchecked; the callers keep it below kKeyCount.
void Mark(pm::HWND dialog, pm::HWND control, int key, bool item) {
  const engine::BindingCode code = Live().defs[static_cast<std::size_t>(key)];
  const std::string does = Bound(code) ? WhatItDoes(dialog, code) : std::string();
  if (item) {
    MarkListItem(control, static_cast<pm::USHORT>(key), Bound(code) ? pm::kTrue : pm::kFalse,
                 does.c_str());
  } else {
    MarkControl(control, Bound(code) ? pm::kTrue : pm::kFalse, does.c_str());
  }
}

}  // namespace

void MarkBoundKeys(pm::HWND dialog) {
  const pm::HWND list = WinWindowFromID(dialog, control::kKeyList);
  const auto count =
      static_cast<int>(WinSendDlgItemMsg(dialog, control::kKeyList, pm::LM_QUERYITEMCOUNT, 0, 0));
  // The list can be shorter than kKeyCount, as its filling stops at the first missing name.
  for (int key = 0; key < count && key < engine::kKeyCount; ++key) Mark(dialog, list, key, true);
}

void MarkBoundKey(pm::HWND dialog, int key) {
  if (key < 0 || key >= engine::kKeyCount) return;
  Mark(dialog, WinWindowFromID(dialog, control::kKeyList), key, true);
}

void MarkKeyButtons(pm::HWND dialog) {
  // The key that a button finds is the modifier's prefix and the button's key name, as a
  // click finds it.
  char prefix[kNameBytes] = {};
  for (pm::ULONG radio = control::kFirstModifier; radio <= control::kLastModifier; ++radio) {
    if (WinSendDlgItemMsg(dialog, radio, pm::BM_QUERYCHECK, 0, 0) != 0) {
      // Radio button 423 takes string 4007 + 1 = 4008. With none checked the prefix stays empty
      // and the buttons stand for their plain names.
      LoadDialogString(text::kFirstModifierPrefix + (radio - control::kFirstModifier), prefix);
      break;
    }
  }
  std::unordered_map<std::string, int> keyOfName;
  char name[kNameBytes];
  for (int key = 0; key < engine::kKeyCount; ++key) {
    if (LoadDialogString(text::kFirstKeyName + static_cast<pm::ULONG>(key), name) == 0) break;
    keyOfName.emplace(name, key);
  }
  for (int key = 0; key < engine::kKeyCount; ++key) {
    const pm::HWND button =
        WinWindowFromID(dialog, control::kFirstKeyButton + static_cast<pm::ULONG>(key));
    if (button == 0) continue;
    if (LoadDialogString(text::kFirstKeyName + static_cast<pm::ULONG>(key), name) == 0) continue;
    const auto found = keyOfName.find(std::string(prefix) + name);
    // No key has the combined name, so a mark left from another modifier is cleared.
    if (found == keyOfName.end()) {
      MarkControl(button, pm::kFalse, nullptr);
      continue;
    }
    Mark(dialog, button, found->second, false);
  }
}

}  // namespace quarvel::dialogs
