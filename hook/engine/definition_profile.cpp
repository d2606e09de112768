#include "hook/engine/definition_profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/profile/profile_lock.h"
#include "platform/system/boot_drive.h"

namespace quarvel::engine {

using platform::HINI_PROFILE;
using platform::PrfCloseProfile;
using platform::PrfOpenProfile;
using platform::PrfWriteProfileData;

char BootDriveLetter() {
  pm::ULONG drive = 0;
  platform::DosQuerySysInfo(platform::QSV_BOOT_DRIVE, platform::QSV_BOOT_DRIVE, &drive,
                            sizeof drive);
  if (drive < 1 || drive > 26) drive = platform::kBootDriveNumber;
  return static_cast<char>(64 + drive);
}

std::string DefinitionProfilePath() { return BootDriveLetter() + std::string(kProfilePathTail); }

BindingCode ConvertBefore212(BindingCode stored) {
  const BindingCode high = static_cast<BindingCode>(stored >> 8);
  return high <= 6 ? high : static_cast<BindingCode>(high + 1);
}

BindingCode ConvertBefore220(BindingCode stored) {
  constexpr BindingCode kMaxBinding = 0xFFFF;
  switch (stored) {
    case 0: return NOTHING;
    case 1: return HOTVIEW;
    case 2: return TOGMIN;
    case 3: return TOGFOR;
    case 4: return TOGBACK;
    case 5: return MINALL;
    default:
      // Slots 0-31 from 6-37; the rest stays invalid, also where entry + 6 would pass 16 bits
      // and wrap round to a function.
      return stored > kMaxBinding - 6 ? kMaxBinding : static_cast<BindingCode>(stored + 6);
  }
}

void ClampBindings(DefinitionSet& set) {
  for (BindingCode& code : set.defs) {
    if (code > kLastValidBinding) code = NOTHING;
  }
}

namespace {

template <typename Member>
bool WriteItem(pm::HINI hini, const char* key, const Member& member) {
  return PrfWriteProfileData(hini, kProfileApp, key, &member, sizeof(Member)) != pm::kFalse;
}

}  // namespace

namespace {

template <typename Member>
bool LookUp(const ItemLookup& items, const char* key, Member& member) {
  pm::ULONG length = sizeof(Member);
  return items && items(key, &member, &length);
}

ItemLookup HandleLookup(pm::HINI hini) {
  return [hini](const char* key, void* buffer, pm::ULONG* length) {
    return platform::PrfQueryProfileData(hini, kProfileApp, key, buffer, length) != pm::kFalse;
  };
}

}  // namespace

int ReadDefinitions(DefinitionSet& set, const ItemLookup& primary, const ItemLookup& fallback) {
  const ItemLookup* items = &primary;
  int result = 0;

  if (!LookUp(*items, item::kDefs, set.defs)) {
    items = &fallback;
    if (!LookUp(*items, item::kDefs, set.defs)) result = 1;
  }
  if (!LookUp(*items, item::kSessname, set.sessname)) result = 1;
  if (!LookUp(*items, item::kSessflag, set.sessflag)) result = 1;
  if (!LookUp(*items, item::kExacflag, set.exacflag)) result = 1;
  if (!LookUp(*items, item::kTogname, set.togname)) result = 1;
  if (!LookUp(*items, item::kSkipflag, set.skipflag)) result = 1;

  // With the core items incomplete, the stored level says nothing about what is in
  // memory, so nothing is converted.
  if (result == 0) {
    if (!LookUp(*items, item::kLoopflag, set.loopflag)) result = 1;
    if (!LookUp(*items, item::kSkiphide, set.skiphide)) result = 1;

    std::uint32_t level = 0;
    if (!LookUp(*items, item::kInilevel, level)) level = 0;
    if (level < kLevel212) {
      std::transform(set.defs.begin(), set.defs.end(), set.defs.begin(), ConvertBefore212);
    }
    if (level < kCurrentLevel) {
      std::transform(set.defs.begin(), set.defs.end(), set.defs.begin(), ConvertBefore220);
    }
  }

  ClampBindings(set);
  TerminateNames(set);
  return result;
}

int ReadDefinitions(DefinitionSet& set, const platform::profile::ProfileItems& items) {
  const ItemLookup lookup = [&items](const char* key, void* buffer, pm::ULONG* length) {
    const std::string* value = items.Find(kProfileApp, key);
    if (value == nullptr) return false;
    const std::size_t copied = std::min<std::size_t>(*length, value->size());
    if (copied != 0) std::memcpy(buffer, value->data(), copied);
    *length = static_cast<pm::ULONG>(copied);
    return true;
  };
  return ReadDefinitions(set, lookup, {});
}

int ReadDefinitionProfile(DefinitionSet& set, pm::HAB hab) {
  return ReadDefinitionProfile(set, hab, DefinitionProfilePath());
}

int ReadDefinitionProfile(DefinitionSet& set, pm::HAB hab, const std::string& path) {
  const pm::HINI hini = PrfOpenProfile(hab, path.c_str());
  const int result = ReadDefinitions(set, HandleLookup(hini), HandleLookup(HINI_PROFILE));
  if (hini != HINI_PROFILE) PrfCloseProfile(hini);
  return result;
}

int WriteDefinitionProfile(const DefinitionSet& set, pm::HAB hab) {
  return WriteDefinitionProfile(set, hab, DefinitionProfilePath());
}

int WriteDefinitionProfile(const DefinitionSet& set, pm::HAB hab, const std::string& path,
                           const platform::ProfileLockWait& wait) {
  // Under the profile's lock from the open to the close, the same lock a configurator run
  // holds from its read to its write: neither lands in the middle of the other. A caller
  // that holds it already (for its own read-change-write) goes on at once.
  const platform::ProfileLock lock(path.c_str(), wait);
  if (lock.timedOut()) {
    errno = EBUSY;
    return 1;
  }
  const pm::HINI hini = PrfOpenProfile(hab, path.c_str());
  if (hini == HINI_PROFILE) return 1;

  const std::uint32_t level = kCurrentLevel;
  bool written = WriteItem(hini, item::kDefs, set.defs);
  written = WriteItem(hini, item::kSessname, set.sessname) && written;
  written = WriteItem(hini, item::kSessflag, set.sessflag) && written;
  written = WriteItem(hini, item::kExacflag, set.exacflag) && written;
  written = WriteItem(hini, item::kTogname, set.togname) && written;
  written = WriteItem(hini, item::kSkipflag, set.skipflag) && written;
  written = WriteItem(hini, item::kLoopflag, set.loopflag) && written;
  written = WriteItem(hini, item::kSkiphide, set.skiphide) && written;
  written = WriteItem(hini, item::kInilevel, level) && written;
  // Closing is what makes the items land; a failed close means nothing was stored.
  const bool closed = PrfCloseProfile(hini) != pm::kFalse;
  return written && closed ? 0 : 1;
}

}  // namespace quarvel::engine
