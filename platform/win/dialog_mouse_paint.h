// Mouse clicks and painting of a dialog's own surface, for procedures that want them: the
// parts of the dialog that no control covers (and static texts, which take no clicks).
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::pm {

inline constexpr ULONG WM_BUTTON1CLICK = 0x0413;
inline constexpr ULONG WM_BUTTON2CLICK = 0x0416;
inline constexpr ULONG WM_BUTTON3CLICK = 0x0419;

}  // namespace quarvel::pm

namespace quarvel::platform::win {

// From now on the dialog's procedure receives WM_BUTTON1CLICK, WM_BUTTON2CLICK and
// WM_BUTTON3CLICK (left, right, middle button; mp1 the point from the lower-left corner)
// for each click on the dialog, and WM_PAINT after the dialog painted its surface (the
// controls paint after it). Returns kFalse for an unknown window.
pm::BOOL DeliverDialogMouseAndPaint(pm::HWND dialog);

}  // namespace quarvel::platform::win
