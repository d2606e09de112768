// Basic handle and value types of the window system, with the widths the stored formats rely on.
#pragma once

#include <cstdint>

namespace quarvel::pm {

using ULONG = std::uint32_t;
using LONG = std::int32_t;
using USHORT = std::uint16_t;
using BOOL = std::uint32_t;
using HWND = std::uint32_t;
using HAB = std::uint32_t;
using HMODULE = std::uint32_t;
using HSWITCH = std::uint32_t;
using HINI = std::uint32_t;

// Message parameters are pointer-sized so that a message can carry a pointer; packed
// values such as the key data of WM_CHAR use the low 32 bits.
using MPARAM = std::uintptr_t;
using MRESULT = std::uintptr_t;

inline constexpr BOOL kFalse = 0;
inline constexpr BOOL kTrue = 1;

// The 16-bit halves of the low 32 bits of a message parameter.
constexpr USHORT Short1FromMp(MPARAM mp) { return static_cast<USHORT>(mp & 0xFFFFu); }
constexpr USHORT Short2FromMp(MPARAM mp) { return static_cast<USHORT>((mp >> 16) & 0xFFFFu); }
constexpr std::uint8_t Char4FromMp(MPARAM mp) { return static_cast<std::uint8_t>((mp >> 24) & 0xFFu); }
constexpr MPARAM MpFrom2Short(USHORT low, USHORT high) {
  return static_cast<MPARAM>(low) | (static_cast<MPARAM>(high) << 16);
}

}  // namespace quarvel::pm
