// The view dialog: every bound key with the function or session bound to it, in a list
// the user can print, or double-click to switch to the session a line names.
#pragma once

#include "platform/win/dialog_defs.h"

namespace quarvel::dialogs {

// Controls of dialog template 447.
namespace view_control {
inline constexpr pm::USHORT kHelp = 404;
inline constexpr pm::USHORT kPrint = 406;
inline constexpr pm::USHORT kClose = 409;
inline constexpr pm::USHORT kList = 433;
}  // namespace view_control

inline constexpr pm::ULONG kViewDialogTemplate = 447;

// Strings of the resource module.
inline constexpr pm::ULONG kPrintFailedText = 4040;
inline constexpr pm::ULONG kMissingListText = 4041;

}  // namespace quarvel::dialogs

extern "C" {

// The view dialog's procedure, for WinDlgBox with template 447. It ends with 0.
quarvel::pm::MRESULT ViewDlg(quarvel::pm::HWND hwnd, quarvel::pm::ULONG msg,
                             quarvel::pm::MPARAM mp1, quarvel::pm::MPARAM mp2);

}  // extern "C"
