// The profile store: named applications holding keys, each key one exact block of bytes.
//
// A profile is a text file (see profile_format.h). Reads are answered from the file as it
// was when the handle was opened, plus the handle's own writes. Writes are collected per
// handle and land together, atomically, when the handle is closed.
//
// Handle 0 (HINI_PROFILE) searches the user profile C:\OS2\OS2.INI, then the system
// profile /etc/quarvel/OS2SYS.INI. Writes through handle 0 are refused.
//
// All functions are safe to call from any thread.
#pragma once

#include "platform/pm/pm_types.h"

namespace quarvel::platform {

inline constexpr pm::HINI HINI_PROFILE = 0;

// Opens the profile at `path` (a drive-letter path or a POSIX path), creating an empty
// file (mode 0600, folders on demand) when there is none. Returns 0 on failure.
pm::HINI PrfOpenProfile(pm::HAB hab, const char* path);

// Copies at most *length bytes of the item into `buffer` and sets *length to the number
// copied. Returns kTrue when the item exists. With buffer null, *length receives the
// item's full size. On failure (no such item, app, key or length null, unknown handle)
// *length is left as it was, so a caller can retry elsewhere with the same maximum.
pm::BOOL PrfQueryProfileData(pm::HINI hini, const char* app, const char* key, void* buffer,
                             pm::ULONG* length);

// Records the block under (app, key) for writing at close; a later write of the same key
// replaces it. Returns kFalse for handle 0, an unknown handle, a name the file format cannot
// hold (see profile_format.h), or a block over the size limit (1 MiB). `data` may be null
// only for the empty block (length 0).
pm::BOOL PrfWriteProfileData(pm::HINI hini, const char* app, const char* key, const void* data,
                             pm::ULONG length);

// Writes the collected items (temporary file in the same folder, fsync, rename) and frees
// the handle. Returns kFalse when the file could not be written; the handle is freed anyway.
// The items are set over the file as it is at close, under the profile's lock (see
// profile_lock.h), so items other handles or processes wrote since the open are kept. A
// file that had errors is first copied to "<file>.bad". A profile that is a symbolic link
// stays one: the file it leads to is replaced. The replaced file keeps its mode; a file
// that nobody may write (such as mode 0444), or this process may not, is not written.
// Temporary files that earlier writes of the file left when killed are removed.
pm::BOOL PrfCloseProfile(pm::HINI hini);

}  // namespace quarvel::platform
