#include "resident/autostart.h"

#include <string>

#include "hook/engine/definition_profile.h"
#include "platform/profile/profile.h"
#include "platform/profile/profile_lock.h"

namespace quarvel::resident {

bool HaveDefinitions() {
  const std::string path = engine::DefinitionProfilePath();
  pm::ULONG length = 0;
  // Opening a profile that is not there would make it: look first.
  if (platform::ProfileFileExists(path)) {
    const pm::HINI hini = platform::PrfOpenProfile(0, path.c_str());
    if (hini != platform::HINI_PROFILE) {
      const bool found =
          platform::PrfQueryProfileData(hini, engine::kProfileApp, engine::item::kDefs, nullptr,
                                        &length) != pm::kFalse;
      platform::PrfCloseProfile(hini);
      if (found) return true;
    }
  }
  // The user profile, then the system profile, where an administrator may give definitions.
  return platform::PrfQueryProfileData(platform::HINI_PROFILE, engine::kProfileApp,
                                       engine::item::kDefs, nullptr, &length) != pm::kFalse;
}

}  // namespace quarvel::resident
