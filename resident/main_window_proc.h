// The procedure of the main window's client (class "H3Window").
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::resident {

inline constexpr const char* kMainWindowClass = "H3Window";

// Panels of the help table.
inline constexpr pm::ULONG kFirstStartPanel = 505;
inline constexpr pm::ULONG kGeneralHelpPanel = 506;
inline constexpr pm::ULONG kKeysHelpPanel = 509;
inline constexpr pm::ULONG kHelpErrorPanel = 999;

// Commands of menu 301.
inline constexpr pm::ULONG kCmdHide = 303;
inline constexpr pm::ULONG kCmdDefineKeys = 306;
inline constexpr pm::ULONG kCmdUsingHelp = 309;
inline constexpr pm::ULONG kCmdProduct = 310;
inline constexpr pm::ULONG kCmdViewKeys = 312;

pm::MRESULT MainWindowProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace quarvel::resident
