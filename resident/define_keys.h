// Command 306 of the main window: the key definitions dialog, and saving what it kept.
#pragma once

#include <string>

#include "platform/win/win_defs.h"

namespace quarvel::resident {

inline constexpr pm::ULONG kKeyDialogTemplate = 445;
inline constexpr pm::ULONG kSaveFailedString = 4020;

// Runs the dialog owned by the main frame; after OK writes the profile, and tells the
// user, naming the file and the reason, when it could not be written.
void DefineKeys();

// The text of string 4020 with its two %s filled in by the file and the reason.
std::string SaveFailedText(const char* format, const std::string& file, const std::string& reason);

}  // namespace quarvel::resident
