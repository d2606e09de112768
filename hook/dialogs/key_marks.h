// The marks of bound keys in the key definition dialog: the key list marks every key that
// does something, and the key buttons mark theirs for the modifier chosen above them, so
// that a user sees at a glance which keys are still free.
#pragma once

#include "hook/dialogs/key_dialog_state.h"

namespace quarvel::dialogs {

// Every item of the key list.
void MarkBoundKeys(pm::HWND dialog);
// The item of key `key`, after its binding changed.
void MarkBoundKey(pm::HWND dialog, int key);
// The key buttons, for the modifier checked now.
void MarkKeyButtons(pm::HWND dialog);

}  // namespace quarvel::dialogs
