/*
 * Writes definition profiles with chosen contents for tests and reads stored ones back. Both
 * directions move each member of a DefinitionSet as one block of raw bytes under its own key, so
 * writer and reader must pair the same keys with the same members. The name helpers convert
 * between strings and the fixed-size name fields of such a set.
 */
#include "tests/setup/crafted_profile.h"

#include <cstring>

#include "hook/engine/definition_profile.h"
#include "platform/profile/profile.h"

namespace quarvel::testing {

namespace {

namespace item = engine::item;

template <typename Member>
void Write(pm::HINI hini, const CraftedProfile& profile, const char* key, const Member& member) {
  // A key listed in omit is never written, which is how a test gets an incomplete profile.
  if (profile.omit.count(key) != 0) return;
  platform::PrfWriteProfileData(hini, engine::kProfileApp, key, &member, sizeof member);
}

template <typename Member>
void Read(pm::HINI hini, const char* key, Member& member) {
  // The length goes in as the room in the member, so a longer stored item cannot run past it.
  pm::ULONG length = sizeof member;
  platform::PrfQueryProfileData(hini, engine::kProfileApp, key, &member, &length);
}

}  // namespace

void WriteCraftedProfile(const std::string& path, const CraftedProfile& profile) {
  const pm::HINI hini = platform::PrfOpenProfile(0, path.c_str());
  const engine::DefinitionSet& set = profile.set;
  Write(hini, profile, item::kDefs, set.defs);
  Write(hini, profile, item::kSessname, set.sessname);
  Write(hini, profile, item::kSessflag, set.sessflag);
  Write(hini, profile, item::kExacflag, set.exacflag);
  Write(hini, profile, item::kTogname, set.togname);
  Write(hini, profile, item::kSkipflag, set.skipflag);
  Write(hini, profile, item::kLoopflag, set.loopflag);
  Write(hini, profile, item::kSkiphide, set.skiphide);
  // The level has two ways to be absent: left unset, or named in omit.
  if (profile.level) Write(hini, profile, item::kInilevel, *profile.level);
  platform::PrfCloseProfile(hini);
}

StoredProfile ReadStoredProfile(const std::string& path) {
  StoredProfile stored;
  const pm::HINI hini = platform::PrfOpenProfile(0, path.c_str());
  engine::DefinitionSet& set = stored.set;
  Read(hini, item::kDefs, set.defs);
  Read(hini, item::kSessname, set.sessname);
  Read(hini, item::kSessflag, set.sessflag);
  Read(hini, item::kExacflag, set.exacflag);
  Read(hini, item::kTogname, set.togname);
  Read(hini, item::kSkipflag, set.skipflag);
  Read(hini, item::kLoopflag, set.loopflag);
  Read(hini, item::kSkiphide, set.skiphide);
  std::uint32_t level = 0;
  pm::ULONG length = sizeof level;
  // The level is set only when the item was found, so a missing level stays distinct from a stored
  // 0.
  if (platform::PrfQueryProfileData(hini, engine::kProfileApp, item::kInilevel, &level, &length)) {
    stored.level = level;
  }
  platform::PrfCloseProfile(hini);
  return stored;
}

void SetName(engine::NameField& field, const std::string& text) {
  // Clearing first and copying at most size - 1 bytes keeps the field ended by NUL; longer text is
  // cut.
  field.fill('\0');
  std::memcpy(field.data(), text.data(), std::min(text.size(), field.size() - 1));
}

std::string NameOf(const engine::NameField& field) {
  // strnlen stops at the field's end even if no NUL is there.
  return {field.data(), ::strnlen(field.data(), field.size())};
}

}  // namespace quarvel::testing
