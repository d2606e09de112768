// Profiles written item by item for the configurator to read, and read back raw.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>

#include "hook/engine/definition_set.h"

namespace quarvel::testing {

struct CraftedProfile {
  engine::DefinitionSet set = engine::BuiltInDefinitions();
  std::optional<std::uint32_t> level = 220;  // none: no "inilevel" item
  std::set<std::string> omit;                 // item names left out
};

// Writes `profile` to `path` (drive-letter or POSIX), through the profile store.
void WriteCraftedProfile(const std::string& path, const CraftedProfile& profile);

// The items of `path` as stored, without conversions; an item that is missing leaves the
// member as in BuiltInDefinitions(). The level is that of "inilevel", if any.
struct StoredProfile {
  engine::DefinitionSet set = engine::BuiltInDefinitions();
  std::optional<std::uint32_t> level;
};
StoredProfile ReadStoredProfile(const std::string& path);

// Sets a name field to `text` (at most 83 characters).
void SetName(engine::NameField& field, const std::string& text);
std::string NameOf(const engine::NameField& field);

}  // namespace quarvel::testing
