// Reading and atomically replacing profile files. Used by the profile store only.
#pragma once

#include <string>

#include "platform/profile/profile_format.h"

namespace quarvel::platform::profile {

enum class ReadStatus { kRead, kMissing, kFailed };

struct FileContent {
  ReadStatus status = ReadStatus::kFailed;
  std::string bytes;  // at most kMaxFileBytes + 1, so that the parser sees a file that is too big
};

// Reads the regular file at `path`. A directory, a device, a pipe or an unreadable file is
// kFailed; a path that names nothing is kMissing.
FileContent ReadProfileFile(const std::string& path);

// Creates an empty profile (mode 0600, missing folders too) unless a file is already there.
bool CreateEmptyProfile(const std::string& path);

// Parses what was read from `path` and reports its errors on standard error. A file's errors
// are reported once for each content it has, however often the same content is read.
ParseResult ParseAndReport(const std::string& path, std::string_view bytes);

// Lands `writes` in the profile at `path` (an absolute path; links are followed): under the
// profile's lock, removes the temporary files killed writes left, re-reads the file as it
// is now, sets `writes` over its items and replaces it with the same mode (temporary file
// in the same folder, fsync, rename, fsync of the folder). A file whose reading reported
// errors is first copied to "<path>.bad". Returns false, leaving the file as it was, when
// any step fails, the file may not be written, or the result would be larger than
// kMaxFileBytes.
bool StoreProfile(const std::string& path, const ProfileItems& writes);

}  // namespace quarvel::platform::profile
