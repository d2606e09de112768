// Message identifiers, key flags, virtual keys and system commands.
#pragma once

#include "platform/pm/pm_types.h"

namespace quarvel::pm {

inline constexpr ULONG WM_NULL = 0x0000;
inline constexpr ULONG WM_SYSCOMMAND = 0x0021;
inline constexpr ULONG WM_CHAR = 0x007A;
inline constexpr ULONG WM_USER = 0x1000;

// Key flags in the low 16 bits of the first parameter of WM_CHAR.
inline constexpr USHORT KC_SHIFT = 0x0008;
inline constexpr USHORT KC_CTRL = 0x0010;
inline constexpr USHORT KC_ALT = 0x0020;
inline constexpr USHORT KC_KEYUP = 0x0040;

// Virtual keys in the high 16 bits of the second parameter of WM_CHAR.
inline constexpr USHORT VK_SHIFT = 9;
inline constexpr USHORT VK_CTRL = 10;
inline constexpr USHORT VK_ALT = 11;
inline constexpr USHORT VK_CAPSLOCK = 14;
inline constexpr USHORT VK_NUMLOCK = 29;

// System commands, the first parameter of WM_SYSCOMMAND.
inline constexpr ULONG SC_MINIMIZE = 0x8002;
inline constexpr ULONG SC_MAXIMIZE = 0x8003;
inline constexpr ULONG SC_RESTORE = 0x8008;
inline constexpr ULONG SC_HIDE = 0x802A;

// The resident program's private messages.
inline constexpr ULONG UM_SHOWMAIN = WM_USER + 1;
inline constexpr ULONG UM_MESSAGE = WM_USER + 2;
inline constexpr ULONG UM_HELPPANEL = WM_USER + 3;
inline constexpr ULONG UM_SHUTDOWN = WM_USER + 4;

}  // namespace quarvel::pm
