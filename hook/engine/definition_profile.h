// Reading and writing the definition set in the definition profile, with the conversion of
// bindings stored by older formats.
#pragma once

#include <string>

#include "hook/engine/definition_set.h"
#include "platform/pm/pm_types.h"
#include "platform/profile/profile.h"

namespace quarvel::engine {

inline constexpr const char* kProfileApp = "HotKey";
inline constexpr const char* kProfilePathTail = ":\\OS2\\QUARVEL.INI";

// Format levels: the digits of the format version (220 is 2.2.0).
inline constexpr std::uint32_t kLevel212 = 212;
inline constexpr std::uint32_t kCurrentLevel = 220;

// The profile's keys, in the order they are written.
namespace item {
inline constexpr const char* kDefs = "defs";
inline constexpr const char* kSessname = "sessname";
inline constexpr const char* kSessflag = "sessflag";
inline constexpr const char* kExacflag = "exacflag";
inline constexpr const char* kTogname = "togname";
inline constexpr const char* kSkipflag = "skipflag";
inline constexpr const char* kLoopflag = "loopflag";
inline constexpr const char* kSkiphide = "skiphide";
inline constexpr const char* kInilevel = "inilevel";
}  // namespace item

// The boot drive's letter ('C' for drive 3).
char BootDriveLetter();

// "<boot drive>:\OS2\QUARVEL.INI".
std::string DefinitionProfilePath();

// A binding stored before format 2.1.2 kept its code in the high byte.
BindingCode ConvertBefore212(BindingCode stored);
// Format 2.2.0 renumbered the functions and moved the session slots up.
BindingCode ConvertBefore220(BindingCode stored);
// Codes above the last session slot are not bindings: they become NOTHING.
void ClampBindings(DefinitionSet& set);

// Reads one item under "HotKey" into `member`, at most its size. Returns whether it exists.
template <typename Member>
bool ReadItem(pm::HINI hini, const char* key, Member& member) {
  pm::ULONG length = sizeof(Member);
  return platform::PrfQueryProfileData(hini, kProfileApp, key, &member, &length) != pm::kFalse;
}

// Reads the profile into `set`, converting old levels, and clamps the bindings. Items
// that are missing leave their members as they were. Returns 0 when every item from
// "defs" to "skiphide" was found, 1 when at least one was missing.
int ReadDefinitionProfile(DefinitionSet& set, pm::HAB hab);

// Writes the nine items, level 220, so that they land together. Returns 0 on success and
// 1 when the profile could not be opened or written.
int WriteDefinitionProfile(const DefinitionSet& set, pm::HAB hab);
// The same, to the profile at `path`.
int WriteDefinitionProfile(const DefinitionSet& set, pm::HAB hab, const std::string& path);

}  // namespace quarvel::engine
