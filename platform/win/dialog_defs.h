// Messages, notifications and flags of dialogs and their controls.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::pm {

// Dialog and control messages.
inline constexpr ULONG WM_CONTROL = 0x0030;
inline constexpr ULONG WM_HELP = 0x0022;  // a help request: mp1 the control id, 0 for the dialog

// Commands and results of dialogs.
inline constexpr USHORT DID_OK = 1;
inline constexpr USHORT DID_CANCEL = 2;
inline constexpr ULONG DID_ERROR = 0xFFFF;  // WinDlgBox: the dialog could not be made
inline constexpr USHORT CMDSRC_PUSHBUTTON = 1;  // high half of WM_COMMAND's first parameter
inline constexpr USHORT CMDSRC_OTHER = 0;

// Virtual keys the default dialog processing answers (WM_CHAR, high half of mp2).
inline constexpr USHORT VK_NEWLINE = 8;
inline constexpr USHORT VK_ESC = 15;
inline constexpr USHORT VK_ENTER = 30;
inline constexpr USHORT VK_F1 = 32;
inline constexpr USHORT KC_VIRTUALKEY = 0x0002;

// List boxes.
inline constexpr ULONG LM_QUERYITEMCOUNT = 0x0160;
inline constexpr ULONG LM_INSERTITEM = 0x0161;
inline constexpr ULONG LM_SELECTITEM = 0x0164;
inline constexpr ULONG LM_QUERYSELECTION = 0x0165;
inline constexpr ULONG LM_SETITEMTEXT = 0x0166;
inline constexpr ULONG LM_QUERYITEMTEXT = 0x0168;
inline constexpr ULONG LM_SEARCHSTRING = 0x016B;
inline constexpr ULONG LM_DELETEALL = 0x016E;
inline constexpr USHORT LIT_END = 0xFFFF;
inline constexpr USHORT LIT_SORTASCENDING = 0xFFFE;
inline constexpr USHORT LIT_FIRST = 0xFFFF;
inline constexpr USHORT LIT_NONE = 0xFFFF;
inline constexpr USHORT LSS_CASESENSITIVE = 0x0004;
inline constexpr USHORT LN_SELECT = 1;
inline constexpr USHORT LN_ENTER = 5;

// Entry fields and combo boxes.
inline constexpr ULONG EM_SETTEXTLIMIT = 0x0143;
inline constexpr ULONG EM_SETFIRSTCHAR = 0x0149;
inline constexpr USHORT CBN_EFCHANGE = 1;

// Buttons.
inline constexpr ULONG BM_SETHILITE = 0x0123;
inline constexpr ULONG BM_QUERYCHECK = 0x0124;
inline constexpr ULONG BM_SETCHECK = 0x0125;
inline constexpr ULONG BM_SETDEFAULT = 0x0126;
inline constexpr USHORT BN_CLICKED = 1;

// Window words and pointers.
inline constexpr LONG QWL_USER = 0;
inline constexpr LONG SPTR_ARROW = 1;
inline constexpr LONG SPTR_WAIT = 3;
inline constexpr ULONG DP_NORMAL = 0;

}  // namespace quarvel::pm
