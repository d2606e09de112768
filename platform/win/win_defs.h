// Messages, flags and records of the window layer, beyond those the engine shares in
// platform/pm. Values are those the resident program's procedures are written against.
#pragma once

#include <cstdint>

#include "platform/pm/messages.h"
#include "platform/pm/records.h"

namespace quarvel::pm {

using HPS = std::uint32_t;
using HBITMAP = std::uint32_t;
using HMQ = std::uint32_t;
using HPOINTER = std::uint32_t;

// A window procedure: (window, message, first parameter, second parameter) -> result.
using PFNWP = MRESULT (*)(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2);

// Window messages.
inline constexpr ULONG WM_CREATE = 0x0001;
inline constexpr ULONG WM_DESTROY = 0x0002;
inline constexpr ULONG WM_ACTIVATE = 0x000D;
inline constexpr ULONG WM_COMMAND = 0x0020;
inline constexpr ULONG WM_PAINT = 0x0023;
inline constexpr ULONG WM_TIMER = 0x0024;
inline constexpr ULONG WM_CLOSE = 0x0029;
inline constexpr ULONG WM_QUIT = 0x002A;
inline constexpr ULONG WM_INITDLG = 0x003B;

// Help manager messages.
inline constexpr ULONG HM_DISPLAY_HELP = 0x0222;
inline constexpr ULONG HM_ERROR = 0x022E;
inline constexpr ULONG HM_HELPSUBITEM_NOT_FOUND = 0x022F;
inline constexpr ULONG HM_QUERY_KEYS_HELP = 0x0230;
inline constexpr MPARAM HM_RESOURCEID = 0;  // HM_DISPLAY_HELP: mp1 is a panel id

// Menu messages and item attributes.
inline constexpr ULONG MM_DELETEITEM = 0x0181;
inline constexpr ULONG MM_SETITEMATTR = 0x0192;
inline constexpr USHORT MIA_DISABLED = 0x4000;

// System commands of the frame and its help items, beyond those in platform/pm.
inline constexpr ULONG SC_SIZE = 0x8000;
inline constexpr ULONG SC_MOVE = 0x8001;
inline constexpr ULONG SC_CLOSE = 0x8004;
inline constexpr ULONG SC_HELPKEYS = 0x8012;
inline constexpr ULONG SC_HELPINDEX = 0x8013;
inline constexpr ULONG SC_HELPEXTENDED = 0x8014;

// Frame controls, by id.
inline constexpr ULONG FID_SYSMENU = 0x8002;
inline constexpr ULONG FID_MENU = 0x8005;
inline constexpr ULONG FID_CLIENT = 0x8008;

// Frame creation flags.
inline constexpr ULONG FCF_TITLEBAR = 0x0001;
inline constexpr ULONG FCF_SYSMENU = 0x0002;
inline constexpr ULONG FCF_MENU = 0x0004;
inline constexpr ULONG FCF_SIZEBORDER = 0x0008;
inline constexpr ULONG FCF_MINBUTTON = 0x0010;
inline constexpr ULONG FCF_MAXBUTTON = 0x0020;
inline constexpr ULONG FCF_BORDER = 0x0200;
inline constexpr ULONG FCF_SHELLPOSITION = 0x0400;
inline constexpr ULONG FCF_ICON = 0x4000;
inline constexpr ULONG FCF_ACCELTABLE = 0x8000;

// Styles.
inline constexpr ULONG CS_SIZEREDRAW = 0x0004;
inline constexpr ULONG WS_VISIBLE = 0x80000000;
inline constexpr ULONG WS_ANIMATE = 0x00400000;

// WinSetWindowPos flags, beyond the state bits in platform/pm.
inline constexpr ULONG SWP_SIZE = 0x0001;
inline constexpr ULONG SWP_MOVE = 0x0002;
inline constexpr ULONG SWP_ZORDER = 0x0004;
inline constexpr ULONG SWP_ACTIVATE = 0x0080;

// WinQueryWindow and window words.
inline constexpr LONG QW_NEXT = 0;
inline constexpr LONG QWS_CXRESTORE = 16;
inline constexpr LONG QWS_CYRESTORE = 18;

// WinQuerySysValue.
inline constexpr LONG SV_CXBORDER = 26;

// WinDrawText and WinDrawBitmap.
inline constexpr ULONG DT_BOTTOM = 0x0800;
inline constexpr ULONG DT_QUERYEXTENT = 0x0002;
inline constexpr ULONG DBM_NORMAL = 0;

// WinMessageBox: buttons in the low 4 bits, the icon above them.
inline constexpr ULONG MB_OK = 0x0000;
inline constexpr ULONG MB_YESNO = 0x0004;
inline constexpr ULONG MB_ENTER = 0x0007;
inline constexpr ULONG MB_ICONQUESTION = 0x0010;
inline constexpr ULONG MB_WARNING = 0x0020;
inline constexpr ULONG MB_ERROR = 0x0040;
inline constexpr ULONG MB_ICONHAND = 0x0040;
inline constexpr ULONG MBID_OK = 1;
inline constexpr ULONG MBID_YES = 6;
inline constexpr ULONG MBID_NO = 7;
inline constexpr ULONG MBID_ENTER = 9;
inline constexpr ULONG MBID_ERROR = 0xFFFF;

// WinAlarm.
inline constexpr ULONG WA_WARNING = 0;
inline constexpr ULONG WA_NOTE = 1;
inline constexpr ULONG WA_ERROR = 2;

struct RECTL {
  LONG xLeft;
  LONG yBottom;
  LONG xRight;
  LONG yTop;
};

// The message parameter of a resource id that is given in place of a pointer: the id in
// the low 16 bits and 0xFFFF above.
constexpr std::uintptr_t ResourceIdAsPointer(USHORT id) { return 0xFFFF0000u | id; }

}  // namespace quarvel::pm
