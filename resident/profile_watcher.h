// Tells when a file has been replaced or written by any program, from the kernel's file
// change notification (inotify) on the file's folder: a rename into place, as an atomic
// replace does, is seen as well as a write in place, which counts once its writer has
// closed the file. Changes are reported on the Qt event loop of the thread that made the
// watcher.
#pragma once

#include <functional>
#include <memory>
#include <string>

class QSocketNotifier;

namespace quarvel::resident {

class ProfileWatcher {
 public:
  // Watches `path` (an absolute path); `changed` runs after each batch of changes. The
  // folder must exist.
  ProfileWatcher(std::string path, std::function<void()> changed);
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

 private:
  void ReadEvents();

  std::string folder_;
  std::string name_;
  std::function<void()> changed_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::string problem_;
  int holds_ = 0;
  bool pending_ = false;
};

}  // namespace quarvel::resident
