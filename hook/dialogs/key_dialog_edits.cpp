// What the key definition dialog does with each action of the user. Every change goes
// into the live definitions at once, so the hook applies it at the next key press.
#include <cstring>

#include "hook/dialogs/key_dialog_parts.h"
#include "hook/dialogs/key_marks.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/names.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/frame_window.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {

// A list without a selection gives LIT_NONE, which callers catch with their range check on the
// index.
pm::USHORT Selection(pm::HWND dialog, pm::ULONG list) {
  return pm::Short1FromMp(WinSendDlgItemMsg(dialog, list, pm::LM_QUERYSELECTION, pm::LIT_FIRST, 0));
}

bool Checked(pm::HWND dialog, pm::ULONG id) {
  return WinSendDlgItemMsg(dialog, id, pm::BM_QUERYCHECK, 0, 0) != 0;
}

void Enable(pm::HWND dialog, pm::ULONG id, bool enable) {
  WinEnableWindow(WinWindowFromID(dialog, id), enable ? pm::kTrue : pm::kFalse);
}

// Reads a name field into state.work in its stored form: trimmed and upper-cased.
void ReadName(pm::HWND dialog, pm::ULONG field, KeyDialogState& state) {
  // state.work is shared scratch space: whatever text it held is lost here.
  WinQueryDlgItemText(dialog, field, kNameBytes, state.work);
  engine::TrimName(state.work);
  engine::UpperName(state.work);
}

// Whether a name field still shows `name` exactly as stored: showing a name is no edit
// of it, so its case, blanks and bytes stay until the user changes the field.
bool ShowsUnchanged(pm::HWND dialog, pm::ULONG field, const engine::NameField& name) {
  char shown[kNameBytes];
  WinQueryDlgItemText(dialog, field, sizeof shown, shown);
  // Compares the raw field: a stored "Payroll" shown as it is counts as unchanged, while its
  // upper-cased form from ReadName would differ.
  return std::strncmp(shown, name.data(), kNameBytes) == 0;
}

// Blanks the whole field first, so a shorter name leaves no tail of the old one. The text must fit
// the field with its NUL; names from ReadName are already limited to kNameBytes.
void StoreName(engine::NameField& field, const char* text) {
  field.fill('\0');
  std::memcpy(field.data(), text, std::strlen(text));
}

// Relies on the ring codes being consecutive from TOGFOR to TOGRES.
bool IsRingFunction(pm::USHORT code) { return code >= engine::TOGFOR && code <= engine::TOGRES; }

// Picks the key's current function in the function list. That list reports the selection in turn,
// and FunctionSelected then sets up the other controls.
void KeySelected(pm::HWND dialog) {
  const pm::USHORT key = Selection(dialog, control::kKeyList);
  if (key >= engine::kKeyCount) return;
  WinSendDlgItemMsg(dialog, control::kFunctionList, pm::LM_SELECTITEM, Live().defs[key], pm::kTrue);
}

// Binds the selected key to the selected function, then points the state at the flags and name
// this function uses, so that later edits of the shared boxes and field reach the right place.
// Without a selected key the binding step is skipped and the controls are still set.
void FunctionSelected(pm::HWND dialog, KeyDialogState& state) {
  engine::DefinitionSet& live = Live();
  const pm::USHORT key = Selection(dialog, control::kKeyList);
  const pm::USHORT code = Selection(dialog, control::kFunctionList);
  if (code > engine::kLastValidBinding) return;
  // Selecting a key also leads here, with the code it already has; only a different code is an
  // edit.
  if (key < engine::kKeyCount && live.defs[key] != code) {
    live.defs[key] = code;
    NoteChange(state);
    MarkBoundKey(dialog, key);
    MarkKeyButtons(dialog);
  }

  const bool ring = IsRingFunction(code);
  // Cleared first so that nothing of the previous function remains. A pointer left null disables
  // its box or field below.
  state.maximizeFlag = nullptr;
  state.exactFlag = nullptr;
  state.slotName = nullptr;
  // TOGFOR and TOGBACK use both ring flags, the other ring codes just the exact-match one.
  if (code == engine::TOGFOR || code == engine::TOGBACK) state.maximizeFlag = &live.sessflag[engine::kRingFlagIndex];
  if (ring) state.exactFlag = &live.exacflag[engine::kRingFlagIndex];
  // A session function has a name slot and two flags of its own, found from its code.
  if (engine::IsSessionBinding(code)) {
    const int slot = engine::SessionSlotOf(code);
    state.maximizeFlag = &live.sessflag[engine::SessionFlagIndex(slot)];
    state.exactFlag = &live.exacflag[engine::SessionFlagIndex(slot)];
    state.slotName = &live.sessname[slot];
  }

  Enable(dialog, control::kMaximize, state.maximizeFlag != nullptr);
  Enable(dialog, control::kExactMatch, state.exactFlag != nullptr);
  WinSendDlgItemMsg(dialog, control::kMaximize, pm::BM_SETCHECK, state.maximizeFlag ? *state.maximizeFlag : 0, 0);
  WinSendDlgItemMsg(dialog, control::kExactMatch, pm::BM_SETCHECK, state.exactFlag ? *state.exactFlag : 0, 0);

  LoadDialogString(text::kRingInUse, state.work);
  char shown[kNameBytes];
  const char* text = ring ? state.work : state.slotName != nullptr ? state.slotName->data() : "";
  // The text may lie in state.work or in the live slot, both of which the edit handlers rewrite.
  // The copy stays fixed while the field reports its change.
  std::memcpy(shown, text, std::strlen(text) + 1);
  // Showing the name reports it as edited, which stores a slot's name in its stored form.
  WinSetWindowText(WinWindowFromID(dialog, control::kSessionName), shown);
  // Scrolls a long name back to its first character.
  WinSendDlgItemMsg(dialog, control::kSessionName, pm::EM_SETFIRSTCHAR, 0, 0);

  Enable(dialog, control::kSessionName, state.slotName != nullptr);
  for (pm::ULONG id : {control::kToggleName, control::kToggleList, control::kSkipMinimized}) Enable(dialog, id, ring);
}

void FlagChanged(pm::HWND dialog, KeyDialogState& state, pm::ULONG box, std::uint16_t* flag) {
  // Null while the selected function has no such flag.
  if (flag == nullptr) return;
  const auto value = static_cast<std::uint16_t>(WinSendDlgItemMsg(dialog, box, pm::BM_QUERYCHECK, 0, 0));
  // A report while the box already shows the stored value, as after FunctionSelected has set it,
  // is no edit.
  if (value == *flag) return;
  *flag = value;
  NoteChange(state);
}

// Three boxes share this path. The starting choice, skipflag, serves kSkipMinimized; kLoop and
// kSkipHidden switch both the live option and the saved value it is compared with.
void OptionChanged(pm::HWND dialog, KeyDialogState& state, pm::ULONG box) {
  engine::DefinitionSet& live = Live();
  const std::uint32_t value = Checked(dialog, box) ? 1 : 0;
  std::uint32_t* option = &live.skipflag;
  std::uint32_t saved = state.saved.skipflag;
  if (box == control::kLoop) {
    option = &live.loopflag;
    saved = state.saved.loopflag;
  } else if (box == control::kSkipHidden) {
    option = &live.skiphide;
    saved = state.saved.skiphide;
  }
  *option = value;
  // Against the value at the start: a box set back changes nothing further.
  if (value != saved) NoteChange(state);
}

void SessionNameEdited(pm::HWND dialog, KeyDialogState& state) {
  // For ring functions the same field shows a fixed text; its changes are no session name and stop
  // here.
  const pm::USHORT code = Selection(dialog, control::kFunctionList);
  if (!engine::IsSessionBinding(code)) return;
  if (state.slotName != nullptr && ShowsUnchanged(dialog, control::kSessionName, *state.slotName))
    return;
  ReadName(dialog, control::kSessionName, state);
  bool updated = false;
  // Compared in stored form: typing "payroll" over PAYROLL gives the same name and notes no
  // change.
  if (state.slotName != nullptr && std::strcmp(state.slotName->data(), state.work) != 0) {
    StoreName(*state.slotName, state.work);
    NoteChange(state);
    updated = true;
  }
  // A cleared slot stays empty in the definitions; just the function list falls back to the label
  // for this code. The label overwrites state.work, so it must be loaded after the name is stored.
  if (state.work[0] == '\0') LoadDialogString(text::kFirstFunctionLabel + code, state.work);
  if (updated) {
    WinSendDlgItemMsg(dialog, control::kFunctionList, pm::LM_SETITEMTEXT, code, reinterpret_cast<pm::MPARAM>(state.work));
    // The keys bound to the slot say what they do by its name.
    MarkBoundKeys(dialog);
    MarkKeyButtons(dialog);
  }
}

// Finishes the edit of the entry being left, then shows the chosen one. The field still holds the
// old entry's text at the start, so the edit has to be settled before the field is refilled.
void RingEntrySelected(pm::HWND dialog, KeyDialogState& state) {
  const pm::USHORT index = Selection(dialog, control::kToggleList);
  if (index >= engine::kToggleSlots) return;
  if (state.ringEntry != nullptr) {
    ReadName(dialog, control::kToggleName, state);
    if (!ShowsUnchanged(dialog, control::kToggleName, *state.ringEntry) &&
        std::strcmp(state.work, state.ringEntry->data()) != 0) {
      // An emptied field removes an entry that holds text, and the later ones move down; any other
      // text replaces the entry. The label that ToggleNameEdited stores for an emptied field
      // counts as text here, so it leads to the removal.
      if ((*state.ringEntry)[0] == '\0' || state.work[0] != '\0') StoreName(*state.ringEntry, state.work);
      else RemoveRingEntry(state.ringIndex);
      NoteChange(state);
      // Posted, so that the list is rebuilt after this selection has been handled.
      WinPostMsg(dialog, UM_REFRESHRING, 0, 0);
    }
    // Null while the field is refilled below: the change which that reports cannot then be stored
    // in the entry just left.
    state.ringEntry = nullptr;
  }
  char shown[kNameBytes];
  std::memcpy(shown, Live().togname[index].data(), kNameBytes);
  // Ends the copy even when the stored name fills its field to the last byte.
  shown[kNameBytes - 1] = '\0';
  WinSetDlgItemText(dialog, control::kToggleName, shown);
  WinSendDlgItemMsg(dialog, control::kToggleName, pm::EM_SETFIRSTCHAR, 0, 0);
  // Set once the text is in place; from here on edits of the field go to this entry.
  state.ringEntry = &Live().togname[index];
  state.ringIndex = index;
}

void ToggleNameEdited(pm::HWND dialog, KeyDialogState& state) {
  // HandleControl passes on the field's notifications whatever their code, so some bring no new
  // text; the comparisons below end those early.
  const pm::USHORT index = Selection(dialog, control::kToggleList);
  if (index >= engine::kToggleSlots) return;
  // The entry as it is stored, shown by the program or typed back: the list shows it so.
  if (ShowsUnchanged(dialog, control::kToggleName, Live().togname[index])) return;
  ReadName(dialog, control::kToggleName, state);
  // An emptied field stores the entry's label, so that choosing another entry removes it.
  if (state.work[0] == '\0') LoadDialogString(text::kFirstSlotLabel + index, state.work);
  // When the field was emptied before, the label is loaded again and equals the entry, so a
  // further notification stops here.
  if (state.ringEntry != nullptr && std::strcmp(state.ringEntry->data(), state.work) == 0) return;
  WinSendDlgItemMsg(dialog, control::kToggleList, pm::LM_SETITEMTEXT, index, reinterpret_cast<pm::MPARAM>(state.work));
  // Without a current entry just the text in the list changes.
  if (state.ringEntry != nullptr) {
    StoreName(*state.ringEntry, state.work);
    NoteChange(state);
  }
}

}  // namespace

// Lists act on a selection and the session name on a text change. The two flag boxes take any
// code, since FlagChanged compares the box with the stored flag itself.
void HandleControl(pm::HWND dialog, KeyDialogState& state, pm::USHORT id, pm::USHORT code) {
  switch (id) {
    case control::kKeyList:
      if (code == pm::LN_SELECT) KeySelected(dialog);
      break;
    case control::kFunctionList:
      if (code == pm::LN_SELECT) FunctionSelected(dialog, state);
      break;
    case control::kMaximize: FlagChanged(dialog, state, id, state.maximizeFlag); break;
    case control::kExactMatch: FlagChanged(dialog, state, id, state.exactFlag); break;
    case control::kSkipMinimized:
    case control::kLoop:
    case control::kSkipHidden: OptionChanged(dialog, state, id); break;
    case control::kSessionName:
      if (code == pm::CBN_EFCHANGE) SessionNameEdited(dialog, state);
      break;
    case control::kToggleName: ToggleNameEdited(dialog, state); break;
    case control::kToggleList:
      if (code == pm::LN_SELECT) RingEntrySelected(dialog, state);
      break;
    case control::kNoModifier:
    case control::kFirstModifier:
    case control::kFirstModifier + 1:
    case control::kFirstModifier + 2:
    // A modifier changes which keys the buttons stand for, so their marks are brought up to date
    // and no definition changes.
    case control::kLastModifier: MarkKeyButtons(dialog); break;
    default: break;
  }
}

// Joins a modifier prefix and a key name into the text of a key list line and selects that line.
// With the second modifier checked and the button 3 past kFirstKeyButton, these are the strings
// kFirstModifierPrefix + 1 and kFirstKeyName + 3.
void HandleKeyButton(pm::HWND dialog, KeyDialogState& state, pm::USHORT command) {
  const auto key = static_cast<pm::USHORT>(command - control::kFirstKeyButton);
  // Without a checked modifier there is no prefix, and a failed load leaves the buffer alone, so
  // it has to start empty.
  state.work[0] = '\0';
  for (pm::ULONG radio = control::kFirstModifier; radio <= control::kLastModifier; ++radio) {
    if (Checked(dialog, radio)) {
      LoadDialogString(text::kFirstModifierPrefix + (radio - control::kFirstModifier), state.work);
      break;
    }
  }
  char name[kNameBytes];
  if (LoadDialogString(text::kFirstKeyName + key, name) > 0) {
    const std::size_t used = std::strlen(state.work);
    // One byte is kept for the NUL; a name that does not fit in the rest is cut.
    const std::size_t room = kNameBytes - 1 - used;
    const std::size_t length = std::min(std::strlen(name), room);
    std::memcpy(state.work + used, name, length);
    state.work[used + length] = '\0';
  }
  // The search respects case, so the prefix and name strings must be spelled as the key list has
  // them.
  const pm::USHORT found = pm::Short1FromMp(WinSendDlgItemMsg(
      dialog, control::kKeyList, pm::LM_SEARCHSTRING, pm::MpFrom2Short(pm::LSS_CASESENSITIVE, pm::LIT_FIRST),
      reinterpret_cast<pm::MPARAM>(state.work)));
  // No such line, or nothing to search for: sound the alarm and leave the selection as it is.
  if (found == pm::LIT_NONE || state.work[0] == '\0') {
    WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
    return;
  }
  // The key list reports this selection, which runs KeySelected and through it FunctionSelected,
  // as if the user had picked the line.
  WinSendDlgItemMsg(dialog, control::kKeyList, pm::LM_SELECTITEM, found, pm::kTrue);
}

}  // namespace quarvel::dialogs
