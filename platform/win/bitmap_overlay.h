// A bitmap shown over a window of this program and everything it draws, stretched to the
// window's size and following it when it is resized. For pictures drawn over a dialog's
// control outside the control's own painting.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Shows bitmap `id` of `module` over window `hwnd` at the window's size. Repeating the call
// keeps the one picture. kFalse for an unknown window or a missing bitmap (nothing shown).
pm::BOOL ShowBitmapOver(pm::HWND hwnd, pm::HMODULE module, pm::ULONG id);

// For tests: the size of the picture shown over the window (0 by 0 when none).
void QueryBitmapOver(pm::HWND hwnd, pm::LONG* cx, pm::LONG* cy);

}  // namespace quarvel::platform::win
