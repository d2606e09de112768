// Reading and atomically replacing profile files. Used by the profile store only.
#pragma once

#include <string>

#include "platform/profile/profile_format.h"

namespace quarvel::platform::profile {

// kTooLarge: a file over kMaxFileBytes, refused by its size before anything is read.
enum class ReadStatus { kRead, kMissing, kFailed, kTooLarge };

struct FileContent {
  ReadStatus status = ReadStatus::kFailed;
  std::string bytes;  // at most kMaxFileBytes
};

// Reads the regular file at `path`. A directory, a device, a pipe or an unreadable file is
// kFailed; a path that names nothing is kMissing. The size is looked at first, so a huge
// file costs no memory; one that grows past the limit while it is read is kTooLarge too.
FileContent ReadProfileFile(const std::string& path);

// What reading the content gives: the parse of its bytes, or for a file too large, the
// one error that says so and no items.
ParseResult ParseContent(const FileContent& content);

// Creates an empty profile (mode 0600, missing folders too) unless a file is already there.
bool CreateEmptyProfile(const std::string& path);

// Parses what was read from `path` and reports its errors on standard error. A file's errors
// are reported once for each content it has, however often the same content is read.
ParseResult ParseAndReport(const std::string& path, const FileContent& content);

// Lands `writes` in the profile at `path` (an absolute path; links are followed): under the
// profile's lock, removes the temporary files killed writes left, re-reads the file as it
// is now, sets `writes` over its items and replaces it with the same mode (temporary file
// in the same folder, fsync, rename, fsync of the folder). A file whose reading reported
// errors is first copied to "<path>.bad"; a file too large to be read is neither copied
// nor written over (errno EFBIG). Returns false, leaving the file as it was, when any step
// fails, the file may not be written, or the result would be larger than kMaxFileBytes.
bool StoreProfile(const std::string& path, const ProfileItems& writes);

}  // namespace quarvel::platform::profile
