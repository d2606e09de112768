// The key definition dialog's procedure and its end.
#include <cstring>
#include <new>
#include <string>

#include "hook/dialogs/dialog_exports.h"
#include "hook/dialogs/dialog_lock.h"
#include "hook/dialogs/emu_bridge.h"
#include "hook/dialogs/key_dialog_parts.h"
#include "hook/dialogs/key_dialog_result.h"
#include "hook/dialogs/ring_duplicates.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/names.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {

bool RingEntryEmpty(const engine::NameField& entry) { return entry[0] == '\0'; }

// Kept by OK for the caller (the dialog's messages run under the engine lock, and so does
// the caller's read).
engine::DefinitionSet& OpenedWith() {
  // Starts as the built-in definitions, so a read before the first OK still gets a complete set.
  static engine::DefinitionSet set = engine::BuiltInDefinitions();
  return set;
}

// The common end of OK and Cancel. It deletes the state, so callers must not use it, or a
// reference to it, afterwards.
void EndDialog(pm::HWND dialog, KeyDialogState* state, pm::ULONG result) {
  if (result == pm::kTrue) OpenedWith() = state->saved;
  // Cleared before the state goes: messages that arrive during the dismissal then find null, and
  // WM_DESTROY does not put the saved copy back over edits just accepted.
  WinSetWindowPtr(dialog, 0, nullptr);
  delete state;
  FreeEmuBridge();
  WinDismissDlg(dialog, result);
}

// Edits go straight into the live set, so discarding them means restoring the copy and telling the
// engine about it.
void PutSavedCopyBack(const KeyDialogState& state) {
  Live() = state.saved;
  engine::NotifyDefinitionsChanged();
}

pm::MRESULT Procedure(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg == pm::WM_INITDLG) return SetUpKeyDialog(hwnd);
  // Null once EndDialog has cleared it. Messages can still arrive then, so the cases that use the
  // state check it first.
  KeyDialogState* state = StateOf(hwnd);
  switch (msg) {
    case pm::WM_DESTROY:
      // Destroyed without OK or Cancel (the program ends while the dialog is open): the
      // edits were not kept, so they go as with Cancel, and so do the state and the bridge.
      if (state != nullptr) {
        PutSavedCopyBack(*state);
        WinSetWindowPtr(hwnd, 0, nullptr);
        delete state;
        FreeEmuBridge();
      }
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case pm::WM_CONTROL:
      if (state != nullptr) HandleControl(hwnd, *state, pm::Short1FromMp(mp1), pm::Short2FromMp(mp1));
      return 0;
    case pm::WM_CLOSE:
      if (state != nullptr) CloseWithCancel(hwnd, *state);
      return 0;
    case pm::WM_COMMAND: {
      if (state == nullptr) return 0;
      const pm::USHORT command = pm::Short1FromMp(mp1);
      if (command == pm::DID_OK) CloseWithOk(hwnd, *state);
      else if (command == pm::DID_CANCEL) CloseWithCancel(hwnd, *state);
      else HandleKeyButton(hwnd, *state, command);
      return 0;
    }
    case UM_REFRESHRING:
      if (state != nullptr) RefreshToggleList(hwnd, *state);
      return 0;
    default: return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace

// A reference into the engine's shared state: hold the engine lock for as long as it is used.
engine::DefinitionSet& Live() { return engine::Engine().definitions; }

// Returned by value, so the copy is made under the lock and stays as it is when a later OK
// overwrites the set.
engine::DefinitionSet KeyDialogOpenedWith() {
  const DialogLock locked;
  return OpenedWith();
}

KeyDialogState* StateOf(pm::HWND dialog) { return static_cast<KeyDialogState*>(WinQueryWindowPtr(dialog, 0)); }

// The buffer must hold kNameBytes. When no string is loaded it keeps its old contents, so a caller
// that cannot accept those clears it first or tests the result.
pm::LONG LoadDialogString(pm::ULONG id, char* buffer) {
  const engine::Registration& registration = engine::Engine().registration;
  char loaded[kNameBytes];
  const pm::LONG length =
      platform::WinLoadString(registration.hab, registration.resources, id, sizeof loaded, loaded);
  if (length > 0) std::memcpy(buffer, loaded, static_cast<std::size_t>(length) + 1);
  return length;
}

// The mark is what makes Cancel ask before it discards.
void NoteChange(KeyDialogState& state) {
  state.changed = 1;
  engine::NotifyDefinitionsChanged();
}

pm::ULONG ShowDialogMessage(pm::HWND dialog, const char* text, const char* caption, pm::ULONG style) {
  // The box waits for the user; holding the engine lock all that time would block other threads
  // that need it.
  const DialogUnlock unlocked;
  return WinMessageBox(pm::HWND_DESKTOP, dialog, text, caption, 0, style);
}

// Closes the gap by moving the later entries down: A, B, C without index 1 becomes A, C and an
// empty last entry. A pointer into the ring may then stand on a different name.
void RemoveRingEntry(std::uint32_t index) {
  auto& ring = Live().togname;
  for (std::size_t p = index; p + 1 < ring.size(); ++p) ring[p] = ring[p + 1];
  ring.back().fill('\0');
}

void CloseWithOk(pm::HWND dialog, KeyDialogState& state) {
  bool removed = false;
  // The entry being edited is settled first, so the duplicate check sees the ring as it would be
  // kept.
  if (state.ringEntry != nullptr) {
    // An emptied field leaves its label text in the entry; it counts as cleared.
    char field[kNameBytes];
    WinQueryDlgItemText(dialog, control::kToggleName, sizeof field, field);
    engine::TrimName(field);
    if (RingEntryEmpty(*state.ringEntry) || field[0] == '\0') {
      RemoveRingEntry(state.ringIndex);
      removed = true;
      NoteChange(state);
    }
  }
  // Clashing names keep the dialog open, with the edits still in the live set.
  if (const std::string clashing = RingDuplicates(Live().togname); !clashing.empty()) {
    LoadDialogString(text::kCaption, state.caption);
    LoadDialogString(text::kDuplicateRingName, state.work);
    ShowDialogMessage(dialog, platform::FillFirst(state.work, "%s", clashing).c_str(),
                      state.caption, pm::MB_OK | pm::MB_ICONHAND);
    // After a removal ringEntry stands on whatever moved into the gap, and a later selection would
    // write the field's text there.
    if (removed) {
      // The list still shows the removed entry: show the ring as it is now.
      state.ringEntry = nullptr;
      // Posted, so the list is rebuilt after this message has been handled.
      WinPostMsg(dialog, UM_REFRESHRING, 0, 0);
    }
    return;
  }
  EndDialog(dialog, &state, pm::kTrue);
}

void CloseWithCancel(pm::HWND dialog, KeyDialogState& state) {
  // Without changes the dialog closes unasked. Otherwise just No keeps it open; any other result
  // discards the edits.
  if (state.changed != 0) {
    LoadDialogString(text::kCaption, state.caption);
    LoadDialogString(text::kDiscardQuestion, state.work);
    if (ShowDialogMessage(dialog, state.work, state.caption, pm::MB_YESNO | pm::MB_ICONQUESTION) == pm::MBID_NO) {
      return;
    }
  }
  PutSavedCopyBack(state);
  EndDialog(dialog, &state, pm::kFalse);
}

}  // namespace quarvel::dialogs

extern "C" quarvel::pm::MRESULT KeyDlg(quarvel::pm::HWND hwnd, quarvel::pm::ULONG msg, quarvel::pm::MPARAM mp1,
                                       quarvel::pm::MPARAM mp2) {
  // The lock is held while one message is handled. An exception releases it before 0 is returned,
  // so neither the lock nor the exception gets past the C interface.
  try {
    const quarvel::dialogs::DialogLock locked;
    return quarvel::dialogs::Procedure(hwnd, msg, mp1, mp2);
  } catch (...) {
    return 0;
  }
}
