#include "setup/profile_io.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "hook/engine/definition_profile.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_damage.h"
#include "platform/profile/profile_lock.h"
#include "setup/console.h"

namespace quarvel::setup {

namespace {

using engine::DefinitionSet;
namespace item = engine::item;

using engine::ReadItem;

// The items after the required group, read only when that group is complete: the stored
// level decides the conversions of old bindings.
void ReadLevelGroup(SetupContext& context, pm::HINI hini) {
  DefinitionSet& set = context.definitions;
  std::uint32_t level = 0;
  if (!ReadItem(hini, item::kInilevel, level)) {
    Inform(context, "* inilevel not found\n");
    level = 0;
  }
  ReadItem(hini, item::kLoopflag, set.loopflag);
  if (!ReadItem(hini, item::kSkiphide, set.skiphide)) Inform(context, "* skiphide not found\n");
  Inform(context, "* INI file is at level %d. (NEWEST is %d)\n", static_cast<int>(level),
         static_cast<int>(engine::kCurrentLevel));
  if (level < engine::kLevel212) {
    Inform(context, "* Conversion from pre 2.1.2 format...\n");
    std::transform(set.defs.begin(), set.defs.end(), set.defs.begin(), engine::ConvertBefore212);
  }
  if (level < engine::kCurrentLevel) {
    Inform(context, "* Conversion from pre 2.2.0 format...\n");
    std::transform(set.defs.begin(), set.defs.end(), set.defs.begin(), engine::ConvertBefore220);
  }
}

void RepairBindings(SetupContext& context) {
  for (int key = 0; key < engine::kKeyCount; ++key) {
    engine::BindingCode& code = context.definitions.defs[static_cast<std::size_t>(key)];
    if (code <= engine::kLastValidBinding) continue;
    Inform(context, "\a* Key index %d has invalid value %d!\n", key, static_cast<int>(code));
    code = engine::NOTHING;
  }
}

// Older versions stored the placeholder "not defined" in free slots; such a slot is free.
void RepairSessionNames(SetupContext& context) {
  constexpr char kPlaceholder[] = "not defined";
  for (int slot = 0; slot < engine::kSessionSlots; ++slot) {
    engine::NameField& name = context.definitions.sessname[static_cast<std::size_t>(slot)];
    if (std::strncmp(name.data(), kPlaceholder, sizeof kPlaceholder - 1) != 0) continue;
    Inform(context, "* Session index %d has invalid string.\n", slot);
    name[0] = '\0';
  }
}

}  // namespace

int ReadProfile(SetupContext& context, const std::string& path) {
  DefinitionSet& set = context.definitions;
  // A missing profile reads as one without definitions, from the system-wide profiles as
  // below; opening it would make the file and its folders, and a run that only lists must
  // leave nothing behind.
  pm::HINI hini = platform::ProfileFileExists(path) ? platform::PrfOpenProfile(0, path.c_str())
                                                    : platform::HINI_PROFILE;
  bool complete = true;

  if (!ReadItem(hini, item::kDefs, set.defs)) {
    // Without definitions in the file, every item comes from the system-wide profiles.
    if (hini != platform::HINI_PROFILE) platform::PrfCloseProfile(hini);
    hini = platform::HINI_PROFILE;
    complete = ReadItem(hini, item::kDefs, set.defs);
  }
  complete = ReadItem(hini, item::kSessname, set.sessname) && complete;
  complete = ReadItem(hini, item::kSessflag, set.sessflag) && complete;
  complete = ReadItem(hini, item::kExacflag, set.exacflag) && complete;
  complete = ReadItem(hini, item::kTogname, set.togname) && complete;
  complete = ReadItem(hini, item::kSkipflag, set.skipflag) && complete;
  engine::TerminateNames(set);

  if (complete) ReadLevelGroup(context, hini);
  RepairBindings(context);
  RepairSessionNames(context);

  if (hini != platform::HINI_PROFILE) platform::PrfCloseProfile(hini);
  return complete ? 0 : 1;
}

bool WriteProfile(SetupContext& context, const std::string& path) {
  // The same nine items, in the same order and at the same level, as the hook library
  // writes; they land together or not at all.
  const bool written = engine::WriteDefinitionProfile(context.definitions, 0, path) == 0;
  if (!written) Say(context, "Error: cannot write the profile %s\n", ProfileName(path).c_str());
  return written;
}

std::string ProfileName(const std::string& path) {
  const std::optional<std::string> file = platform::ProfileFileOf(path.c_str());
  return !file || *file == path ? path : path + " (" + *file + ")";
}

namespace {

// One line for each error shown, each beginning with `lead`.
void ReportDamage(SetupContext& context, const char* lead, const std::string& path,
                  const platform::ProfileDamage& damage) {
  const std::string name = ProfileName(path);
  for (const platform::profile::Diagnostic& error : damage.diagnostics) {
    if (error.line == 0) {
      Say(context, "%sthe profile %s is damaged: %s\n", lead, name.c_str(), error.message.c_str());
    } else {
      Say(context, "%sthe profile %s is damaged: line %zu: %s\n", lead, name.c_str(), error.line,
          error.message.c_str());
    }
  }
  if (damage.errorCount > damage.diagnostics.size()) {
    Say(context, "%sthe profile %s has %zu further errors\n", lead, name.c_str(),
        damage.errorCount - damage.diagnostics.size());
  }
}

}  // namespace

bool RefuseDamagedProfile(SetupContext& context, const std::string& path) {
  const std::optional<platform::ProfileDamage> damage = platform::FindProfileDamage(path.c_str());
  if (!damage) return false;
  ReportDamage(context, "Error: ", path, *damage);
  Say(context,
      "Error: the profile was left as it is. Correct %s, or move the file away to start again "
      "from the built-in definitions.\n",
      damage->errorCount == 1 ? "that line" : "those lines");
  return true;
}

void NoteDamagedProfile(SetupContext& context, const std::string& path) {
  const std::optional<platform::ProfileDamage> damage = platform::FindProfileDamage(path.c_str());
  if (!damage) return;
  // Asterisk lines: a saved listing read back as a text file skips them.
  ReportDamage(context, "* Warning: ", path, *damage);
  Say(context,
      "* What could be read is listed; no change can be stored until the file is mended.\n");
}

}  // namespace quarvel::setup
