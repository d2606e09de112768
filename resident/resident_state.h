// The resident program's global state, owned by the main thread.
#pragma once

#include <cstddef>

#include "platform/win/win_defs.h"

namespace quarvel::resident {

inline constexpr std::size_t kCaptionBytes = 128;
inline constexpr std::size_t kTextBytes = 1024;
inline constexpr std::size_t kLetterBytes = 32;

struct ResidentState {
  pm::HAB hab = 0;
  pm::HMQ queue = 0;
  pm::HMODULE resources = 0;  // QVRES
  pm::HMODULE hookModule = 0;  // QVHOOK
  pm::HWND frame = 0;
  pm::HWND client = 0;
  pm::HWND help = 0;  // 0 when the help instance could not be created
  pm::HSWITCH switchHandle = 0;
  char caption[kCaptionBytes] = {};
  char text[kTextBytes] = {};
  char startupLetters[kLetterBytes] = {};
  pm::LONG restoreWidth = 0;
  pm::LONG restoreHeight = 0;
  pm::ULONG startFlags = 0;
  bool autostart = false;  // started by the session (--autostart): hidden, quiet, alone
};

ResidentState& Resident();

// Whether `letter` (lower case) is among the start-up letters.
bool HasLetter(char letter);

}  // namespace quarvel::resident
