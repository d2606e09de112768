// Records exchanged with the window system: queue messages, window positions and the
// switch list. Their sizes are fixed because the switch-list buffer is sized from them.
#pragma once

#include <cstddef>

#include "platform/pm/pm_types.h"

namespace quarvel::pm {

struct POINTL {
  LONG x;
  LONG y;
};

// One queued message, as an input hook receives it.
struct QMSG {
  HWND hwnd;
  ULONG msg;
  MPARAM mp1;
  MPARAM mp2;
  ULONG time;
  POINTL ptl;
};

inline constexpr HWND HWND_DESKTOP = 1;
inline constexpr HWND HWND_TOP = 3;

// Window state bits, in SWP::fl.
inline constexpr ULONG SWP_SHOW = 0x0008;
inline constexpr ULONG SWP_HIDE = 0x0010;
inline constexpr ULONG SWP_MINIMIZE = 0x0400;
inline constexpr ULONG SWP_MAXIMIZE = 0x0800;
inline constexpr ULONG SWP_RESTORE = 0x1000;

struct SWP {
  ULONG fl;
  LONG cy;
  LONG cx;
  LONG y;
  LONG x;
  HWND hwndInsertBehind;
  HWND hwnd;
};

// Values of SWCNTRL::uchVisibility and SWCNTRL::fbJump that mark an entry to bypass.
inline constexpr ULONG SWL_VISIBLE = 4;
inline constexpr ULONG SWL_INVISIBLE = 1;
inline constexpr ULONG SWL_JUMPABLE = 2;
inline constexpr ULONG SWL_NOTJUMPABLE = 1;

inline constexpr std::size_t kSwitchTitleBytes = 64;

// One switch-list entry's control record: 96 bytes, of which the window, the two flags
// and the title are used.
struct SWCNTRL {
  HWND hwnd;
  HWND iconWindow;
  ULONG programHandle;
  ULONG processId;
  ULONG sessionId;
  ULONG uchVisibility;
  ULONG fbJump;
  char szSwtitle[kSwitchTitleBytes];
  ULONG programType;
};

struct SWENTRY {
  HSWITCH hswitch;
  SWCNTRL swctl;
};

inline constexpr ULONG kMaxSwitchEntries = 256;

// A switch list of up to 256 entries: a count followed by the entries.
struct SWBLOCK {
  ULONG cswentry;
  SWENTRY aswentry[kMaxSwitchEntries];
};

static_assert(sizeof(SWCNTRL) == 96);
static_assert(sizeof(SWENTRY) == 100);
static_assert(sizeof(SWBLOCK) == 4 + 256 * 100);
static_assert(offsetof(SWBLOCK, aswentry) == 4);

// The byte size of a switch-list buffer for n entries.
constexpr ULONG SwitchBlockBytes(ULONG entries) { return entries * ULONG{sizeof(SWENTRY)} + 4; }

}  // namespace quarvel::pm
