#include "platform/system/boot_drive.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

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

std::optional<std::string> MapDrivePath(std::string_view path) {
  if (path.empty()) return std::nullopt;
  const bool hasDrive = path.size() >= 2 && path[1] == ':' &&
                        ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
  if (!hasDrive) return std::string(path);
  if (path[0] != 'C' && path[0] != 'c') return std::nullopt;

  std::string mapped = DriveCRoot();
  std::string_view rest = path.substr(2);
  while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/')) rest.remove_prefix(1);
  if (rest.empty()) return mapped;
  mapped += '/';
  for (char c : rest) mapped += (c == '\\') ? '/' : c;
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
