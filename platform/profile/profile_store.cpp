// The Prf* functions: a table of open profiles, each with the items read at open and the
// writes collected since. These functions are reached from C exports, so nothing thrown
// inside (std::bad_alloc above all) leaves them: every one answers failure instead.
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/profile/profile.h"
#include "platform/profile/profile_file.h"
#include "platform/profile/profile_format.h"
#include "platform/profile/profile_lock.h"
#include "platform/profile/profile_testing.h"
#include "platform/system/boot_drive.h"

namespace quarvel::platform {

namespace {

using profile::ProfileItems;

constexpr const char* kUserProfile = "C:\\OS2\\OS2.INI";
constexpr const char* kDefaultSystemProfile = "/etc/quarvel/OS2SYS.INI";

struct OpenProfile {
  std::string path;       // the real file: absolute (a change of working folder does not
                          // move it), links followed
  ProfileItems fromFile;  // as read at open
  ProfileItems writes;    // collected for the close
};

struct Store {
  std::mutex mutex;
  std::unordered_map<pm::HINI, OpenProfile> open;
  pm::HINI lastHandle = 0;
  std::string systemProfile = kDefaultSystemProfile;
};

Store& TheStore() {
  // Never destroyed: a handle may still be closed while static objects are torn down.
  static auto* store = new Store;
  return *store;
}

// A fresh handle, not 0 and not in use. Handles count up, so a closed one is not handed out
// again soon and a late call with it fails instead of reaching another profile.
pm::HINI NewHandle(Store& store) {
  do {
    ++store.lastHandle;
  } while (store.lastHandle == HINI_PROFILE || store.open.count(store.lastHandle) != 0);
  return store.lastHandle;
}

pm::BOOL CopyOut(const std::string& value, void* buffer, pm::ULONG* length) {
  // Blocks never exceed kMaxValueBytes, so every size fits a ULONG.
  const auto size = static_cast<pm::ULONG>(value.size());
  if (buffer == nullptr) {
    *length = size;
    return pm::kTrue;
  }
  const pm::ULONG copied = std::min(*length, size);
  if (copied != 0) std::memcpy(buffer, value.data(), copied);
  *length = copied;
  return pm::kTrue;
}

// Handle 0: the user profile, then the system profile, each read afresh.
pm::BOOL QuerySystemWide(const char* app, const char* key, void* buffer, pm::ULONG* length) {
  std::string systemProfile;
  {
    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    systemProfile = store.systemProfile;
  }
  std::optional<std::string> user = MapDrivePath(kUserProfile);
  for (const std::optional<std::string>& path : {user, std::optional(systemProfile)}) {
    if (!path) continue;
    const profile::FileContent content = profile::ReadProfileFile(*path);
    if (content.status != profile::ReadStatus::kRead) continue;  // missing counts as empty
    const profile::ParseResult parsed = profile::ParseAndReport(*path, content);
    if (const std::string* value = parsed.items.Find(app, key)) {
      return CopyOut(*value, buffer, length);
    }
  }
  return pm::kFalse;
}

}  // namespace

pm::HINI PrfOpenProfile(pm::HAB /*hab*/, const char* path) {
  try {
    if (path == nullptr) return 0;
    std::optional<std::string> mapped = MapDrivePath(path);
    // "C:" and a path ending in a slash name folders; creating a file there would bury them.
    if (!mapped || mapped->back() == '/' || *mapped == DriveCRoot()) return 0;
    // A profile that is a symbolic link is read, made and written where the link leads.
    mapped = ProfileFileOf(path);
    if (!mapped) return 0;

    profile::FileContent content = profile::ReadProfileFile(*mapped);
    if (content.status == profile::ReadStatus::kMissing) {
      if (!profile::CreateEmptyProfile(*mapped)) return 0;
      content = profile::ReadProfileFile(*mapped);
    }
    // A file too large to be read opens with no items; closing it with writes then fails.
    if (content.status != profile::ReadStatus::kRead &&
        content.status != profile::ReadStatus::kTooLarge) {
      return 0;
    }
    profile::ParseResult parsed = profile::ParseAndReport(*mapped, content);

    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    const pm::HINI handle = NewHandle(store);
    store.open.emplace(handle, OpenProfile{std::move(*mapped), std::move(parsed.items), {}});
    return handle;
  } catch (...) {
    return 0;
  }
}

pm::BOOL PrfQueryProfileData(pm::HINI hini, const char* app, const char* key, void* buffer,
                             pm::ULONG* length) {
  try {
    if (app == nullptr || key == nullptr || length == nullptr) return pm::kFalse;
    if (hini == HINI_PROFILE) return QuerySystemWide(app, key, buffer, length);

    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    const auto entry = store.open.find(hini);
    if (entry == store.open.end()) return pm::kFalse;
    const OpenProfile& profile = entry->second;
    const std::string* value = profile.writes.Find(app, key);
    if (value == nullptr) value = profile.fromFile.Find(app, key);
    return value == nullptr ? pm::kFalse : CopyOut(*value, buffer, length);
  } catch (...) {
    return pm::kFalse;
  }
}

pm::BOOL PrfWriteProfileData(pm::HINI hini, const char* app, const char* key, const void* data,
                             pm::ULONG length) {
  try {
    if (hini == HINI_PROFILE || app == nullptr || key == nullptr) return pm::kFalse;
    if ((data == nullptr && length != 0) || length > profile::kMaxValueBytes) return pm::kFalse;
    if (!profile::IsValidApplicationName(app) || !profile::IsValidKeyName(key)) return pm::kFalse;
    std::string value(static_cast<const char*>(data), static_cast<const char*>(data) + length);

    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    const auto entry = store.open.find(hini);
    if (entry == store.open.end()) return pm::kFalse;
    entry->second.writes.Set(app, key, std::move(value));
    return pm::kTrue;
  } catch (...) {
    return pm::kFalse;
  }
}

pm::BOOL PrfCloseProfile(pm::HINI hini) {
  try {
    OpenProfile closing;
    {
      Store& store = TheStore();
      const std::lock_guard lock(store.mutex);
      const auto entry = store.open.find(hini);
      if (entry == store.open.end()) return pm::kFalse;
      closing = std::move(entry->second);
      store.open.erase(entry);
    }
    // The file work happens outside the table's lock, so other handles are not held up.
    if (closing.writes.empty()) return pm::kTrue;
    return profile::StoreProfile(closing.path, closing.writes) ? pm::kTrue : pm::kFalse;
  } catch (...) {
    return pm::kFalse;
  }
}

namespace testing {

void SetSystemProfilePath(const std::string& path) {
  try {
    Store& store = TheStore();
    const std::lock_guard lock(store.mutex);
    store.systemProfile = path.empty() ? kDefaultSystemProfile : path;
  } catch (...) {
    // Only a test calls this; a failed copy leaves the previous path in force.
  }
}

}  // namespace testing

}  // namespace quarvel::platform
