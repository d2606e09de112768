// The lock under which a program reads a profile, changes it and writes it back as one
// step, and the file a profile path really leads to.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>

namespace quarvel::platform {

// The file that the profile path `path` (drive-letter or POSIX) leads to: the drive mapped,
// made absolute, and symbolic links followed to their last target, which may be a file
// still to be made. std::nullopt when the path names no file, or when it leads through a
// link that may not be followed (see profile_path.h); `problem`, when given, then says why.
std::optional<std::string> ProfileFileOf(const char* path, std::string* problem = nullptr);

// Whether the file that `path` leads to (see ProfileFileOf) is there. Opening a profile that
// is not there makes the file and its folders: a reader that must leave nothing behind
// looks first.
bool ProfileFileExists(const std::string& path);

// How long a ProfileLock waits for another holder.
struct ProfileLockWait {
  // How long at most; negative: as long as it takes.
  std::chrono::milliseconds limit{-1};
  // When the lock is not had after `noticeAfter`, `stillWaiting` runs once (on this thread).
  std::chrono::milliseconds noticeAfter{-1};
  std::function<void()> stillWaiting;
};

// Holds the write lock of the profile at `path` from its construction to its end; takes it
// when constructed, waiting for another process or thread that holds it. Every close of a
// handle that writes a profile takes the same lock, so while it is held no other writer's
// items land in that file: a read made under it stays true up to the write. The thread
// that holds it may take it again and may close its own handles; another thread waits.
//
// The lock covers the folder of the profile's file (missing folders are made, mode 0700),
// so it also keeps the store's temporary files there from being written by two at once.
// It goes with the process: a killed holder leaves nothing that blocks the next one.
class ProfileLock {
 public:
  explicit ProfileLock(const char* path, const ProfileLockWait& wait = {});
  ~ProfileLock();
  ProfileLock(const ProfileLock&) = delete;
  ProfileLock& operator=(const ProfileLock&) = delete;

  // False when the folder could not be made or locked, or the wait reached its limit; a
  // write then fails on its own.
  bool held() const { return held_; }
  // Whether the lock was not had because another holder kept it past the wait's limit.
  bool timedOut() const { return timedOut_; }

 private:
  std::string folder_;
  int folderFd_ = -1;  // set only for the outermost hold of this thread
  bool held_ = false;
  bool timedOut_ = false;
};

namespace profile {

// Whether this thread holds the lock of `folder` through a ProfileLock.
bool ThisThreadHoldsLock(const std::string& folder);

// The folder of the absolute file path `file`.
std::string FolderOf(const std::string& file);

}  // namespace profile

}  // namespace quarvel::platform
