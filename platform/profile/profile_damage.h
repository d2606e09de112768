// Finding the lines of a profile file that cannot be read, before anything writes over them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile/profile_format.h"

namespace quarvel::platform {

struct ProfileDamage {
  std::string file;                              // the real file (see ProfileFileOf)
  std::vector<profile::Diagnostic> diagnostics;  // the first errors, with their lines
  std::size_t errorCount = 0;                    // all errors, shown or not
  std::string badCopy;                           // where the original is kept, when it is
  bool tooLarge = false;  // over the size limit: not read, not copied, never written over
};

// The errors of the profile at `path` (drive-letter or POSIX) as the file is now, or
// std::nullopt when it reads without error, does not exist or cannot be read at all (a
// write then fails on its own). Reports nothing.
std::optional<ProfileDamage> FindProfileDamage(const char* path);

// The same, and when the file has errors, keeps a copy of it as "<file>.bad" (badCopy) at
// once, under the profile's lock, so that whatever writes the profile later, the original
// is there. badCopy stays empty when the copy could not be made, when another program
// kept the lock for more than 2 s, and for a file too large to be read.
std::optional<ProfileDamage> KeepDamagedProfile(const char* path);

}  // namespace quarvel::platform
