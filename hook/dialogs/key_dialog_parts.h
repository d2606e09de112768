// The pieces of the key definition dialog's procedure: set-up, the toggle list refresh,
// the edit handlers and the two ways out.
#pragma once

#include "hook/dialogs/key_dialog_state.h"

namespace quarvel::dialogs {

// WM_INITDLG.
pm::MRESULT SetUpKeyDialog(pm::HWND dialog);
// UM_REFRESHRING.
void RefreshToggleList(pm::HWND dialog, KeyDialogState& state);

// WM_CONTROL of control `id` with notification `code`.
void HandleControl(pm::HWND dialog, KeyDialogState& state, pm::USHORT id, pm::USHORT code);
// WM_COMMAND of a key button.
void HandleKeyButton(pm::HWND dialog, KeyDialogState& state, pm::USHORT command);
// Removes ring entry `index`; the entries behind it move up one place.
void RemoveRingEntry(std::uint32_t index);

// OK and Cancel; each may leave the dialog open.
void CloseWithOk(pm::HWND dialog, KeyDialogState& state);
void CloseWithCancel(pm::HWND dialog, KeyDialogState& state);

// Marks a change of the live definitions: the dialog's flag, and the input layer, which
// grabs a newly bound key and lets an unbound one go at once.
void NoteChange(KeyDialogState& state);

// Shows a message box without holding the engine lock. The answer.
pm::ULONG ShowDialogMessage(pm::HWND dialog, const char* text, const char* caption, pm::ULONG style);

// The live definitions (the engine lock is held by the dialog's messages).
engine::DefinitionSet& Live();

}  // namespace quarvel::dialogs
