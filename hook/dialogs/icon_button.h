// Push buttons that show a small picture: the pointer of the button's own id from the
// resource module, drawn after the button painted itself, 3 pixels in from its lower-left
// corner, and one pixel right and down while the button is held.
#pragma once

#include "platform/win/dialog_defs.h"

namespace quarvel::dialogs {

// Makes button `id` of the dialog an icon button. Returns the button's previous procedure,
// 0 (nothing changed) when the button or its pointer is missing.
pm::PFNWP MakeIconButton(pm::HWND dialog, pm::USHORT id);

// The procedure of icon buttons.
pm::MRESULT IconButtonProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace quarvel::dialogs
