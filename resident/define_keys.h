// Command 306 of the main window: the key definitions dialog, and saving what it kept.
#pragma once

#include <string>

#include "platform/win/win_defs.h"

namespace quarvel::resident {

inline constexpr pm::ULONG kKeyDialogTemplate = 445;
inline constexpr pm::ULONG kSaveFailedString = 4020;
inline constexpr pm::ULONG kToggleRingString = 4024;
inline constexpr pm::ULONG kLoopString = 4025;
inline constexpr pm::ULONG kSkipHiddenString = 4026;
inline constexpr pm::ULONG kSkipMinimizedString = 4027;

// Runs the dialog owned by the main frame. After OK, saves what the user changed in it
// over the profile as it is now (a change another program made meanwhile is kept), and
// names the definitions that both changed, where the user's choice was kept. Tells the
// user, naming the file and the reason, when it could not be saved; waits at most 2 s for
// another program that is changing the profile.
void DefineKeys();

// The text of string 4020 with its two %s filled in by the file and the reason.
std::string SaveFailedText(const char* format, const std::string& file, const std::string& reason);

}  // namespace quarvel::resident
