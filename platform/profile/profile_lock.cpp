#include "platform/profile/profile_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <thread>
#include <vector>

#include "platform/profile/profile_path.h"
#include "platform/system/boot_drive.h"

namespace quarvel::platform {

namespace {

// The folders whose lock this thread holds, outermost first.
thread_local std::vector<std::string> tHeldFolders;

// How often a wait with a limit tries the lock again.
constexpr std::chrono::milliseconds kRetryEvery{10};

// Takes the lock of the open folder `fd` as `wait` says. A wait without a limit blocks in
// the kernel; one with a limit tries again and again until its end.
bool TakeLock(int fd, const ProfileLockWait& wait, bool& timedOut) {
  if (wait.limit.count() < 0 && wait.noticeAfter.count() < 0) {
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) return false;
    }
    return true;
  }
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  bool told = false;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const Clock::duration waited = Clock::now() - start;
    if (wait.limit.count() >= 0 && waited >= wait.limit) {
      timedOut = true;
      return false;
    }
    if (!told && wait.noticeAfter.count() >= 0 && waited >= wait.noticeAfter) {
      told = true;
      if (wait.stillWaiting) wait.stillWaiting();
    }
    std::this_thread::sleep_for(kRetryEvery);
  }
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

std::optional<std::string> ProfileFileOf(const char* path, std::string* problem) {
  if (path == nullptr) return std::nullopt;
  std::optional<std::string> mapped = MapDrivePath(path);
  if (!mapped || mapped->empty()) return std::nullopt;
  if (mapped->front() != '/') {
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) == nullptr) return std::nullopt;
    mapped = std::string(cwd) + "/" + *mapped;
  }
  profile::ResolvedPath resolved = profile::ResolveProfilePath(*mapped);
  if (!resolved.file && problem != nullptr) *problem = std::move(resolved.problem);
  return std::move(resolved.file);
}

bool ProfileFileExists(const std::string& path) {
  const std::optional<std::string> file = ProfileFileOf(path.c_str());
  return file && ::access(file->c_str(), F_OK) == 0;
}

ProfileLock::ProfileLock(const char* path, const ProfileLockWait& wait) {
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
    if (!TakeLock(fd, wait, timedOut_)) {
      ::close(fd);
      return;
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
