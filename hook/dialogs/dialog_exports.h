// The dialogs' C exports of libqvhook.so.
#pragma once

#include "platform/win/dialog_defs.h"

extern "C" {

// The key definition dialog's procedure, for WinDlgBox with template 445. The dialog
// ends with TRUE after OK (the caller then writes the profile) and FALSE after Cancel.
quarvel::pm::MRESULT KeyDlg(quarvel::pm::HWND hwnd, quarvel::pm::ULONG msg, quarvel::pm::MPARAM mp1,
                            quarvel::pm::MPARAM mp2);

// Makes push button `id` of the dialog an icon button drawn with the resource module's
// pointer `id`. Returns the button's previous procedure, 0 when the button or the pointer
// is missing (the button then stays plain).
quarvel::pm::MRESULT SubButton(quarvel::pm::HWND dialog, quarvel::pm::USHORT id);

}  // extern "C"
