// Reading and writing the definition set in the definition profile, with the conversion of
// bindings stored by older formats.
#pragma once

#include <functional>
#include <string>

#include "hook/engine/definition_set.h"
#include "platform/pm/pm_types.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_format.h"
#include "platform/profile/profile_lock.h"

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

// Looks up one item under "HotKey": copies at most *length bytes of it into `buffer` and
// answers whether it exists (see PrfQueryProfileData).
using ItemLookup = std::function<bool(const char* key, void* buffer, pm::ULONG* length)>;

// Reads the definitions from `items` into `set`, converting old levels, and clamps the
// bindings. When `items` has no "defs", every item is looked up in `fallback` instead
// (which may be empty: nothing found). Items that are missing leave their members as they
// were. Returns 0 when every item from "defs" to "skiphide" was found, else 1.
int ReadDefinitions(DefinitionSet& set, const ItemLookup& items, const ItemLookup& fallback);

// The same from items already read, as a profile's text gave them.
int ReadDefinitions(DefinitionSet& set, const platform::profile::ProfileItems& items);

// Reads the profile into `set` as ReadDefinitions does, with the system-wide profiles as
// the fallback.
int ReadDefinitionProfile(DefinitionSet& set, pm::HAB hab);
// The same, from the profile at `path`.
int ReadDefinitionProfile(DefinitionSet& set, pm::HAB hab, const std::string& path);

// Writes the nine items, level 220, so that they land together. Returns 0 on success and
// 1 when the profile could not be opened or written.
int WriteDefinitionProfile(const DefinitionSet& set, pm::HAB hab);
// The same, to the profile at `path`, waiting for the profile's lock as `wait` says; a
// wait that reaches its limit writes nothing (errno EBUSY).
int WriteDefinitionProfile(const DefinitionSet& set, pm::HAB hab, const std::string& path,
                           const platform::ProfileLockWait& wait = {});

}  // namespace quarvel::engine
