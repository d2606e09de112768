#include "platform/profile/profile_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/profile/profile_damage.h"
#include "platform/profile/profile_lock.h"
#include "platform/system/boot_drive.h"

namespace quarvel::platform::profile {

namespace {

// New profiles and copies are private to their user.
constexpr mode_t kNewFileMode = 0600;

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

  // Closes now; a failure here can be the first sign of a write that did not reach the disk.
  bool Close() {
    const int fd = std::exchange(fd_, -1);
    return fd >= 0 && ::close(fd) == 0;
  }

 private:
  int fd_;
};

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads from `fd` to its end, but never more than `limit` bytes.
bool ReadAll(int fd, std::string& bytes, std::size_t limit) {
  char buffer[64 * 1024];
  while (bytes.size() < limit) {
    const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, limit - bytes.size()));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Copies `from` to its end, but never more than the size limit of a profile: a file
// that grows while it is copied does not fill the disk.
bool CopyAll(int from, int to) {
  char buffer[64 * 1024];
  for (std::size_t copied = 0;;) {
    if (copied > kMaxFileBytes) return false;
    const ssize_t got = ::read(from, buffer, std::min(sizeof buffer, kMaxFileBytes + 1 - copied));
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return true;
    if (!WriteAll(to, buffer, static_cast<std::size_t>(got))) return false;
    copied += static_cast<std::size_t>(got);
  }
}

// Opens `path` for reading when it is a regular file. O_NONBLOCK keeps a pipe planted at
// the path from blocking the open; it changes nothing for a regular file. A file over the
// size limit is kTooLarge, still open for a caller that looks at it further.
Fd OpenRegularFile(const std::string& path, ReadStatus& status) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd.valid()) {
    status = errno == ENOENT ? ReadStatus::kMissing : ReadStatus::kFailed;
    return fd;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
    status = ReadStatus::kFailed;
    return Fd();
  }
  status = static_cast<std::uint64_t>(info.st_size) > kMaxFileBytes ? ReadStatus::kTooLarge
                                                                     : ReadStatus::kRead;
  return fd;
}

// Reads the regular file at `path` into `content` and hands back the open file, for a
// caller that has more to do with it.
Fd OpenAndRead(const std::string& path, FileContent& content) {
  Fd fd = OpenRegularFile(path, content.status);
  if (content.status != ReadStatus::kRead) return fd;
  if (!ReadAll(fd.get(), content.bytes, kMaxFileBytes + 1)) {
    content.status = ReadStatus::kFailed;
    content.bytes.clear();
  } else if (content.bytes.size() > kMaxFileBytes) {
    // It grew while it was read.
    content.status = ReadStatus::kTooLarge;
    std::string().swap(content.bytes);
  }
  return fd;
}

// The name of the temporary files that replace `target`, with the six characters that
// mkostemp fills in still as X.
std::string TemporaryName(const std::string& folder, const std::string& target) {
  return folder + "/." + target.substr(target.rfind('/') + 1) + ".XXXXXX";
}

// Replaces `target` (a file in `folder`) with the bytes `fill` writes, with mode `mode`: a
// temporary file in the same folder, fsync, rename over the target, fsync of the folder.
// The target is left as it was unless the rename happened.
bool ReplaceFile(const std::string& folder, int folderFd, const std::string& target,
                 mode_t mode, const std::function<bool(int)>& fill) {
  std::string temporary = TemporaryName(folder, target);
  Fd out(::mkostemp(temporary.data(), O_CLOEXEC));
  if (!out.valid()) return false;
  bool ok = ::fchmod(out.get(), mode) == 0 && fill(out.get()) && ::fsync(out.get()) == 0;
  ok = out.Close() && ok;
  ok = ok && ::rename(temporary.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temporary.c_str());
    return false;
  }
  return ::fsync(folderFd) == 0;
}

// Whether `name` is a temporary file that a write of `target` left when it was killed
// before its rename: "." + the target's name + "." + the six letters or digits mkostemp
// chose. The same for the target's ".bad" copy.
bool IsLeftoverOf(std::string_view name, std::string_view target) {
  for (const std::string_view suffix : {"", ".bad"}) {
    const std::size_t stem = 1 + target.size() + suffix.size() + 1;
    if (name.size() != stem + 6 || name[0] != '.' || name.substr(1, target.size()) != target ||
        name.substr(1 + target.size(), suffix.size()) != suffix || name[stem - 1] != '.') {
      continue;
    }
    const std::string_view random = name.substr(stem);
    if (std::all_of(random.begin(), random.end(),
                    [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; })) {
      return true;
    }
  }
  return false;
}

// Removes what killed writes of `target` left in `folder`. Only a holder of the folder's
// lock calls this, so no write of that target is under way.
void RemoveLeftovers(const std::string& folder, const std::string& target) {
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return;
  const std::string name = target.substr(target.rfind('/') + 1);
  std::vector<std::string> leftovers;
  while (const dirent* entry = ::readdir(dir)) {
    if (IsLeftoverOf(entry->d_name, name)) leftovers.emplace_back(entry->d_name);
  }
  ::closedir(dir);
  for (const std::string& leftover : leftovers) ::unlink((folder + "/" + leftover).c_str());
}

// Whether the profile file open as `fd` at `path` may be written over: someone may write
// it, and so may this process. A file nobody may write (0444) is refused even for root.
bool MayWriteOver(int fd, const std::string& path, mode_t& mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  mode = info.st_mode & 0777;
  return (mode & 0222) != 0 && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// A lost report cannot be reported either, so a failed write to standard error is let go.
void ToStandardError(const std::string& text) {
  static_cast<void>(std::fwrite(text.data(), 1, text.size(), stderr));
}

// Copies the damaged file open as `damaged` to "<path>.bad", so that what could not be
// read is not lost when the profile is written over.
bool KeepDamagedCopy(const std::string& folder, int folderFd, const std::string& path,
                     int damaged) {
  if (::lseek(damaged, 0, SEEK_SET) != 0) return false;
  const std::string copy = path + ".bad";
  if (!ReplaceFile(folder, folderFd, copy, kNewFileMode,
                   [damaged](int out) { return CopyAll(damaged, out); })) {
    return false;
  }
  ToStandardError("quarvel: " + path + ": the file has errors; its original is kept as " + copy +
                  "\n");
  return true;
}

// Which content of each file had its errors reported last (a hash of the bytes), so that a
// profile read at every query does not repeat the same report.
struct ReportedFiles {
  std::mutex mutex;
  std::unordered_map<std::string, std::size_t> contentHash;
};

ReportedFiles& Reported() {
  // Never destroyed: a profile may still be read while static objects are torn down.
  static auto* reported = new ReportedFiles;
  return *reported;
}

}  // namespace

FileContent ReadProfileFile(const std::string& path) {
  FileContent content;
  OpenAndRead(path, content);
  return content;
}

bool CreateEmptyProfile(const std::string& path) {
  if (!CreateParentDirectories(path)) return false;
  Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  if (!fd.valid()) return errno == EEXIST;  // whatever is there now is read next
  return fd.Close();
}

ParseResult ParseContent(const FileContent& content) {
  if (content.status == ReadStatus::kTooLarge) return TooLargeFile();
  return ParseProfile(content.bytes);
}

ParseResult ParseAndReport(const std::string& path, const FileContent& content) {
  ParseResult result = ParseContent(content);
  const std::string_view bytes = content.bytes;
  ReportedFiles& reported = Reported();
  const std::lock_guard lock(reported.mutex);
  if (result.errorCount == 0) {
    reported.contentHash.erase(path);
    return result;
  }
  const std::size_t hash = std::hash<std::string_view>{}(bytes);
  const auto [entry, first] = reported.contentHash.try_emplace(path, hash);
  if (!first && entry->second == hash) return result;
  entry->second = hash;
  ToStandardError(FormatDiagnostics(path, result));
  return result;
}

bool StoreProfile(const std::string& path, const ProfileItems& writes) {
  // Another process or thread writing a profile in this folder waits here, so neither
  // rename throws away the items the other has just written. A thread that holds the lock
  // already, for a read-change-write of its own, goes on.
  const ProfileLock lock(path.c_str());
  if (!lock.held()) return false;
  const std::optional<std::string> file = ProfileFileOf(path.c_str());
  if (!file) return false;
  const std::string folder = FolderOf(*file);
  const Fd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) return false;
  RemoveLeftovers(folder, *file);

  FileContent content;
  const Fd current = OpenAndRead(*file, content);
  if (content.status == ReadStatus::kFailed) return false;
  if (content.status == ReadStatus::kTooLarge) {
    // Not read, so not kept: writing over it would lose what it holds.
    ParseAndReport(*file, content);
    errno = EFBIG;
    return false;
  }
  ProfileItems items;
  mode_t mode = kNewFileMode;
  if (content.status == ReadStatus::kRead) {
    if (!MayWriteOver(current.get(), *file, mode)) return false;
    ParseResult parsed = ParseAndReport(*file, content);
    if (parsed.errorCount != 0 && !KeepDamagedCopy(folder, folderFd.get(), *file, current.get())) {
      return false;
    }
    items = std::move(parsed.items);
  }
  items.SetAll(writes);

  const std::string text = SerializeProfile(items);
  if (text.size() > kMaxFileBytes) return false;  // it could never be read back
  return ReplaceFile(folder, folderFd.get(), *file, mode,
                     [&text](int out) { return WriteAll(out, text.data(), text.size()); });
}

}  // namespace quarvel::platform::profile

namespace quarvel::platform {

namespace {

constexpr std::chrono::milliseconds kDamageLockLimit{2000};

// Reads the profile's file and, when it has errors, describes them; the file stays open in
// `fd` for a caller that copies it.
std::optional<ProfileDamage> Examine(const std::string& file, profile::Fd& fd) {
  profile::FileContent content;
  fd = profile::OpenAndRead(file, content);
  if (content.status != profile::ReadStatus::kRead &&
      content.status != profile::ReadStatus::kTooLarge) {
    return std::nullopt;
  }
  profile::ParseResult parsed = profile::ParseContent(content);
  if (parsed.errorCount == 0) return std::nullopt;
  return ProfileDamage{file, std::move(parsed.diagnostics), parsed.errorCount, {},
                       content.status == profile::ReadStatus::kTooLarge};
}

}  // namespace

std::optional<ProfileDamage> FindProfileDamage(const char* path) {
  try {
    const std::optional<std::string> file = ProfileFileOf(path);
    if (!file) return std::nullopt;
    profile::Fd fd;
    return Examine(*file, fd);
  } catch (...) {
    return std::nullopt;
  }
}

std::optional<ProfileDamage> KeepDamagedProfile(const char* path) {
  try {
    // Another program that keeps the lock long does not hold up the start: without the
    // lock, no copy is made.
    const ProfileLock lock(path, {kDamageLockLimit, {}, {}});
    const std::optional<std::string> file = ProfileFileOf(path);
    if (!file) return std::nullopt;
    profile::Fd fd;
    std::optional<ProfileDamage> damage = Examine(*file, fd);
    // A file too large to be read is not copied either: the copy would be as large.
    if (!damage || !lock.held() || damage->tooLarge) return damage;
    const std::string folder = profile::FolderOf(*file);
    const profile::Fd folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.valid() && profile::KeepDamagedCopy(folder, folderFd.get(), *file, fd.get())) {
      damage->badCopy = *file + ".bad";
    }
    return damage;
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace quarvel::platform
