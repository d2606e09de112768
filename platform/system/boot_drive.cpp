#include "platform/system/boot_drive.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarvel::platform {

pm::ULONG DosQuerySysInfo(pm::ULONG first, pm::ULONG last, void* buffer, pm::ULONG bufferBytes) {
  if (first != QSV_BOOT_DRIVE || last != QSV_BOOT_DRIVE || buffer == nullptr ||
      bufferBytes < sizeof(pm::ULONG)) {
    return 87;  // invalid parameter
  }
  const pm::ULONG drive = kBootDriveNumber;
  std::memcpy(buffer, &drive, sizeof drive);
  return 0;
}

namespace {

// The environment is only read here; nothing in the programs changes it.
const char* Environment(const char* name) {
  return std::getenv(name);  // NOLINT(concurrency-mt-unsafe)
}

}  // namespace

std::string HomeDirectory() {
  if (const char* home = Environment("HOME"); home != nullptr && home[0] == '/') return home;
  passwd entry{};
  passwd* found = nullptr;
  char buffer[4096];
  if (getpwuid_r(getuid(), &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr &&
      found->pw_dir != nullptr) {
    return found->pw_dir;
  }
  return "/";
}

std::string DriveCRoot() {
  // Only an absolute XDG_CONFIG_HOME counts; a relative one is ignored, as the XDG rules say.
  if (const char* config = Environment("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/quarvel";
  }
  return HomeDirectory() + "/.config/quarvel";
}

namespace {

char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (FoldCase(a[i]) != FoldCase(b[i])) return false;
  }
  return true;
}

// The entry of `folder` that `name` stands for, as names on a drive ignore letter case:
// `name` itself when it exists, else the first (in byte order) entry equal to it but for
// case, else `name` as written (a file or folder still to be made).
std::string EntryIgnoringCase(const std::string& folder, const std::string& name) {
  struct stat info {};
  if (::lstat((folder + "/" + name).c_str(), &info) == 0) return name;
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return name;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view candidate = entry->d_name;
    if (EqualIgnoringCase(candidate, name) && (!found || candidate < *found)) {
      found = std::string(candidate);
    }
  }
  ::closedir(dir);
  return found.value_or(name);
}

}  // namespace

bool IsDrivePath(std::string_view path) {
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool HasParentComponent(std::string_view drivePath) {
  std::string_view rest = drivePath.substr(std::min<std::size_t>(2, drivePath.size()));
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\\/");
    if (rest.substr(0, end) == "..") return true;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return false;
}

std::optional<std::string> MapDrivePath(std::string_view path) {
  if (path.empty()) return std::nullopt;
  if (!IsDrivePath(path)) return std::string(path);
  if (path[0] != 'C' && path[0] != 'c') return std::nullopt;
  // A drive's paths stay inside its folder.
  if (HasParentComponent(path)) return std::nullopt;

  std::string mapped = DriveCRoot();
  std::string_view rest = path.substr(2);
  // A path that ends in a separator names a folder, and keeps saying so.
  const bool namesFolder = rest.find_last_not_of("\\/") != std::string_view::npos &&
                           (rest.back() == '\\' || rest.back() == '/');
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("\\/");
    const std::string_view component = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (component.empty()) continue;
    mapped += '/';
    mapped += EntryIgnoringCase(mapped.substr(0, mapped.size() - 1), std::string(component));
  }
  if (namesFolder) mapped += '/';
  return mapped;
}

bool CreateParentDirectories(const std::string& file) {
  for (std::size_t slash = file.find('/', 1); slash != std::string::npos;
       slash = file.find('/', slash + 1)) {
    const std::string dir = file.substr(0, slash);
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  return true;
}

}  // namespace quarvel::platform
