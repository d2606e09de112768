// The boot drive and the mapping of drive-letter paths onto the user's configuration folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/pm/pm_types.h"

namespace quarvel::platform {

inline constexpr pm::ULONG QSV_BOOT_DRIVE = 5;

// The system counts itself started from drive C (number 3).
inline constexpr pm::ULONG kBootDriveNumber = 3;

// Answers QSV_BOOT_DRIVE with the boot drive number (1 = A, 3 = C). Returns 0 on success,
// non-zero when the range is not (QSV_BOOT_DRIVE, QSV_BOOT_DRIVE) or the buffer too small.
pm::ULONG DosQuerySysInfo(pm::ULONG first, pm::ULONG last, void* buffer, pm::ULONG bufferBytes);

// The user's home folder: $HOME when it is absolute, else the password database's entry.
std::string HomeDirectory();

// The folder that drive C: stands for: ${XDG_CONFIG_HOME:-$HOME/.config}/quarvel.
std::string DriveCRoot();

// Maps a path as the programs write it to a POSIX path.
// "C:\OS2\QUARVEL.INI" (any case of the letter, either slash) -> "<DriveCRoot>/OS2/QUARVEL.INI".
// A path without a drive letter is returned as written. Another drive letter, or an empty
// path, has no mapping: std::nullopt, which callers treat as a missing file.
std::optional<std::string> MapDrivePath(std::string_view path);

// Creates every missing directory above `file` (mode 0700). Returns false if one cannot be made.
bool CreateParentDirectories(const std::string& file);

}  // namespace quarvel::platform
