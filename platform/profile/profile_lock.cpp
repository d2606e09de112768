#include "platform/profile/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <vector>

#include "platform/system/boot_drive.h"

namespace quarvel::platform {

namespace {

// The folders whose lock this thread holds, outermost first.
thread_local std::vector<std::string> tHeldFolders;

// The last target of the links starting at the absolute path `file`. A chain too long to
// follow (a loop) is left where it stopped; opening it then fails.
std::string FollowLinks(std::string file) {
  constexpr int kMaxLinks = 40;
  for (int hop = 0; hop < kMaxLinks; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(file.c_str(), target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return file;
    const std::string link(target, static_cast<std::size_t>(length));
    file = link.front() == '/' ? link : profile::FolderOf(file) + "/" + link;
  }
  return file;
}

}  // namespace

namespace profile {

bool ThisThreadHoldsLock(const std::string& folder) {
  return std::find(tHeldFolders.begin(), tHeldFolders.end(), folder) != tHeldFolders.end();
}

std::string FolderOf(const std::string& file) {
  const std::size_t slash = file.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : file.substr(0, slash);
}

}  // namespace profile

std::optional<std::string> ProfileFileOf(const char* path) {
  if (path == nullptr) return std::nullopt;
  std::optional<std::string> mapped = MapDrivePath(path);
  if (!mapped || mapped->empty()) return std::nullopt;
  if (mapped->front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    mapped = std::string(cwd) + "/" + *mapped;
  }
  return FollowLinks(std::move(*mapped));
}

ProfileLock::ProfileLock(const char* path) {
  try {
    const std::optional<std::string> file = ProfileFileOf(path);
    if (!file) return;
    folder_ = profile::FolderOf(*file);
    if (profile::ThisThreadHoldsLock(folder_)) {
      held_ = true;
      return;
    }
    if (!CreateParentDirectories(*file)) return;
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return;
      }
    }
    tHeldFolders.push_back(folder_);
    folderFd_ = fd;
    held_ = true;
  } catch (...) {
    // Out of memory: not held, and nothing to undo.
  }
}

ProfileLock::~ProfileLock() {
  if (folderFd_ < 0) return;
  const auto entry = std::find(tHeldFolders.begin(), tHeldFolders.end(), folder_);
  if (entry != tHeldFolders.end()) tHeldFolders.erase(entry);
  ::close(folderFd_);  // lets the lock go
}

}  // namespace quarvel::platform
