// The product information dialog (template 441): an icon on its OK button, a picture over
// control 401, and a line of text that alternates between two strings every second and at
// every mouse click.
#pragma once

#include "platform/win/dialog_defs.h"

namespace quarvel::resident {

inline constexpr pm::ULONG kProductDialogTemplate = 441;

namespace product_control {
inline constexpr pm::ULONG kPicture = 401;
inline constexpr pm::ULONG kText = 402;
}  // namespace product_control

pm::MRESULT ProductDialogProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace quarvel::resident
