// Reading the definition profile into the run's definitions, with the configurator's
// messages and repairs, and writing it back.
#pragma once

#include <string>

#include "setup/setup_context.h"

namespace quarvel::setup {

// Reads the profile at `path` (a drive-letter path or a POSIX path), converting old levels
// and repairing invalid bindings and session names, each with its message. Items that are
// missing leave their part of the definitions as it was. Returns 1 when an item of the
// required group (defs to skipflag) was missing, else 0.
int ReadProfile(SetupContext& context, const std::string& path);

// Writes the nine items, level 220, to `path`; they land together or not at all. Returns
// false, having printed an error line naming the path, when the profile could not be written.
bool WriteProfile(SetupContext& context, const std::string& path);

// `path` as messages name it: as given, and the real file in parentheses when that differs.
std::string ProfileName(const std::string& path);

// For a run that would write: when the profile's file has lines that cannot be read, prints
// an error line for each, naming the file and the line, and how to go on, and returns true;
// the run must then leave the file as it is.
bool RefuseDamagedProfile(SetupContext& context, const std::string& path);

// For a run that only lists: notes the lines of the profile that cannot be read.
void NoteDamagedProfile(SetupContext& context, const std::string& path);

}  // namespace quarvel::setup
