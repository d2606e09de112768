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

// Whether `path` begins with a drive letter and a colon ("C:...", any case).
bool IsDrivePath(std::string_view path);

// Whether the drive-letter path `drivePath` has a ".." component, which would lead out of
// its drive's folder.
bool HasParentComponent(std::string_view drivePath);

// Maps a path as the programs write it to a POSIX path.
// "C:\OS2\QUARVEL.INI" (either slash) -> "<DriveCRoot>/OS2/QUARVEL.INI". Names on the drive
// ignore letter case, as drive-letter paths always have: each component is the existing
// entry of that name (the exact one first), else is taken as written. A path without a drive
// letter is returned as written. Another drive letter, a ".." component or an empty path
// has no mapping: std::nullopt, which callers treat as a missing file.
std::optional<std::string> MapDrivePath(std::string_view path);

// Creates every missing directory above `file` (mode 0700). Returns false if one cannot be made.
bool CreateParentDirectories(const std::string& file);

}  // namespace quarvel::platform
