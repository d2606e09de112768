// Loading modules by name and loading strings from a resource module.
//
// A module name such as "QVRES" stands for the shared library libqvres.so, looked for in
// this order: the module folder relative to the running program (../lib/quarvel/, or
// ../lib/<multiarch>/quarvel/ under /usr), the build tree's module folder for programs that
// run from the build tree, then the system library path. The current folder is never searched.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/pm/pm_types.h"

namespace quarvel::platform {

inline constexpr pm::ULONG NO_ERROR = 0;
inline constexpr pm::ULONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr pm::ULONG ERROR_INVALID_HANDLE = 6;

// Loads module `moduleName` and stores its handle in *module. Returns NO_ERROR, or
// ERROR_FILE_NOT_FOUND with the name that failed copied (cut, NUL-terminated) into
// `failName` when it has room.
pm::ULONG DosLoadModule(char* failName, pm::ULONG failNameBytes, const char* moduleName,
                        pm::HMODULE* module);

// The file DosLoadModule would load for `moduleName`, found and checked the same way, but
// not loaded: for a module that is run in a process of its own. Empty when there is none
// or the file is refused.
std::string FindModuleFile(const char* moduleName);

// A helper program of this system, `name`, in the module folder relative to the running
// program (or, for programs that run from the build tree, the build tree's). Empty when
// there is none.
std::string FindHelperProgram(const char* name);

// Releases a handle from DosLoadModule. Returns ERROR_INVALID_HANDLE for an unknown handle.
pm::ULONG DosFreeModule(pm::HMODULE module);

// Finds the function `name` of a loaded module and stores its address in *address
// (ordinal must be 0: functions are found by name). NO_ERROR, or ERROR_INVALID_HANDLE for
// an unknown module, ERROR_PROC_NOT_FOUND when the module has no such function.
inline constexpr pm::ULONG ERROR_PROC_NOT_FOUND = 127;
pm::ULONG DosQueryProcAddr(pm::HMODULE module, pm::ULONG ordinal, const char* name, void** address);

// Copies string `id` of resource module `module` into `buffer`, cut to bufferSize - 1 bytes on
// a UTF-8 character boundary and always NUL-terminated. Returns the number of bytes copied;
// 0 when there is no such string (the buffer then holds the empty text) or no room at all.
pm::LONG WinLoadString(pm::HAB hab, pm::HMODULE module, pm::ULONG id, pm::LONG bufferSize,
                       char* buffer);

// `text` with its first `mark` ("%s", "%u") replaced by `value`: a string of the resource
// module is filled in so, never used as a printf format.
std::string FillFirst(std::string text, const std::string& mark, const std::string& value);

// `text` with every "%1", "%2", ... replaced by values[0], values[1], ..., in one pass: what
// is put in is not looked at again, so a file name holding "%2" stays as it is. A mark with
// no value is kept.
std::string FillNumbered(std::string_view text, std::span<const std::string> values);

// Finds resource (type, id) of resource module `module` (types as resources/qvres.h numbers
// them). Returns the bytes, valid while the module stays loaded, with their count in *size;
// null (and *size 0) when there is no such module or resource. `size` may be null.
const unsigned char* DosGetResource(pm::HMODULE module, pm::ULONG type, pm::ULONG id,
                                    pm::ULONG* size);

}  // namespace quarvel::platform
