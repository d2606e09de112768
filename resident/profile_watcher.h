// Tells when the profile has been replaced or written by any program, from the kernel's
// file change notification (inotify).
//
// What is watched is where the profile path really leads now: every folder on the way
// from a given top folder down (and, past a symbolic link, every folder on the way to its
// target), for the one entry of each that the path goes through, and the profile's file
// itself. So a rename into place is seen, as an atomic replace makes it; a write in place,
// once its writer has closed the file, also through another name of the file (a hard
// link or the target of a link); and a folder on the way that is removed, made again,
// replaced by another folder or by a link. After each such change, and whenever the kernel
// drops a watch, the watches are set up anew for where the path leads then, before the
// change is reported, so no change made after it goes unseen. Changes are reported on the
// Qt event loop of the thread that made the watcher.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class QSocketNotifier;

namespace quarvel::resident {

class ProfileWatcher {
 public:
  // Watches `path` (absolute) from the folder `top` down; an empty `top` stands for the
  // folder of `path`. `changed` runs after each batch of changes; `busy`, when given, runs
  // for a batch in which the file was only being written (not yet closed).
  ProfileWatcher(std::string path, std::string top, std::function<void()> changed,
                 std::function<void()> busy = {});
  ~ProfileWatcher();
  ProfileWatcher(const ProfileWatcher&) = delete;
  ProfileWatcher& operator=(const ProfileWatcher&) = delete;

  // False when the kernel refused the watch; Problem() then says why.
  bool Active() const { return notifier_ != nullptr; }
  const std::string& Problem() const { return problem_; }

  // While held (holds nest), a change is remembered instead of reported; Resume reports it
  // when the last hold ends. Forget drops what was remembered.
  void Hold();
  void Resume();
  void Forget();
  // Counts as a change seen now: reported, or remembered while held.
  void Notice();
  bool Held() const { return holds_ > 0; }

  // For tests: how many times the watches were set up.
  int Setups() const { return setups_; }

 private:
  struct Watched {
    std::vector<std::string> names;  // entries of a folder that the path goes through
    bool file = false;               // the profile's file itself
  };

  // Drops the watches and watches where the path leads now; false when the kernel refused.
  bool Watch();
  void ReadEvents();

  std::string path_;
  std::string top_;
  std::function<void()> changed_;
  std::function<void()> busy_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::unordered_map<int, Watched> watches_;
  std::string problem_;
  int holds_ = 0;
  bool pending_ = false;
  int setups_ = 0;
};

}  // namespace quarvel::resident
