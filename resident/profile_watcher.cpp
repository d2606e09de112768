#include "resident/profile_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/profile/profile_path.h"

namespace quarvel::resident {

namespace {

// A folder on the way: an entry of it being made, removed or renamed changes where the
// path leads; so does the folder itself going.
constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                        IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR |
                                        IN_DONT_FOLLOW | IN_EXCL_UNLINK;
// The file: a finished write (or a new link count or mode) changes what it holds; a write
// still going on only says that it is being written; the file going ends its watch.
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_DELETE_SELF |
                                      IN_MOVE_SELF | IN_DONT_FOLLOW;
constexpr std::uint32_t kWatchLost = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
constexpr std::uint32_t kEntryChanged = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;

// Folders that lose their watch while it is being set up are tried again this often.
constexpr int kWatchAttempts = 8;

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == 0 || slash == std::string::npos ? "/" : path.substr(0, slash);
}

// `top` as a real path, or of its nearest folder above that exists.
std::string RealFolder(std::string top) {
  for (;;) {
    char real[PATH_MAX];
    if (::realpath(top.c_str(), real) != nullptr) return real;
    if (top == "/" || top.empty()) return "/";
    top = FolderOf(top);
  }
}

// Whether `folder` lies above `below` (a real path).
bool Above(const std::string& folder, const std::string& below) {
  if (folder == below) return false;
  if (folder == "/") return true;
  return below.size() > folder.size() && below.compare(0, folder.size(), folder) == 0 &&
         below[folder.size()] == '/';
}

bool SameWay(const platform::profile::ResolvedPath& a, const platform::profile::ResolvedPath& b) {
  if (a.file != b.file || a.exists != b.exists || a.steps.size() != b.steps.size()) return false;
  for (std::size_t i = 0; i < a.steps.size(); ++i) {
    if (a.steps[i].folder != b.steps[i].folder || a.steps[i].name != b.steps[i].name) return false;
  }
  return true;
}

}  // namespace

ProfileWatcher::ProfileWatcher(std::string path, std::string top, std::function<void()> changed,
                               std::function<void()> busy)
    : path_(std::move(path)),
      top_(top.empty() ? FolderOf(path_) : std::move(top)),
      changed_(std::move(changed)),
      busy_(std::move(busy)) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return;
  }
  if (!Watch()) {
    ::close(fd_);
    fd_ = -1;
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { ReadEvents(); });
}

ProfileWatcher::~ProfileWatcher() {
  notifier_.reset();
  if (fd_ >= 0) ::close(fd_);
}

bool ProfileWatcher::Watch() {
  ++setups_;
  for (int attempt = 0; attempt < kWatchAttempts; ++attempt) {
    // Events still queued for the old watches find no entry and are passed over; the read
    // that follows every new set-up covers them.
    for (const auto& [wd, watched] : watches_) ::inotify_rm_watch(fd_, wd);
    watches_.clear();

    const platform::profile::ResolvedPath resolved = platform::profile::ResolveProfilePath(path_);
    const std::string top = RealFolder(top_);
    bool vanished = false;
    bool leading = true;  // the folders above the top are not watched
    for (const platform::profile::PathStep& step : resolved.steps) {
      if (leading && Above(step.folder, top)) continue;
      leading = false;
      const int wd = ::inotify_add_watch(fd_, step.folder.c_str(), kFolderEvents);
      if (wd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) {
          vanished = true;  // changed under our feet: look again
          break;
        }
        problem_ = step.folder + ": " + std::strerror(errno);
        return false;
      }
      watches_[wd].names.push_back(step.name);
    }
    if (!vanished && resolved.exists && resolved.file) {
      const int wd = ::inotify_add_watch(fd_, resolved.file->c_str(), kFileEvents);
      if (wd >= 0) {
        watches_[wd].file = true;
      } else if (errno == ENOENT) {
        vanished = true;
      }
    }
    // A change made between the look-up and the watches would go unseen: once the watches
    // are in place, the path must still lead the same way, or it is looked up again.
    if (!vanished && SameWay(resolved, platform::profile::ResolveProfilePath(path_))) return true;
  }
  return true;  // a path that keeps changing: the next event sets it up again
}

void ProfileWatcher::ReadEvents() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool moved = false;    // where the path leads may have changed
  bool written = false;  // the file holds something new
  bool busy = false;     // the file is being written
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: every queued event has been read
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      // A lost event queue may have held any change.
      if ((event->mask & IN_Q_OVERFLOW) != 0) moved = true;
      const auto watched = watches_.find(event->wd);
      if (watched == watches_.end()) continue;  // a watch dropped before
      if ((event->mask & kWatchLost) != 0) moved = true;
      if (watched->second.file) {
        if ((event->mask & (IN_CLOSE_WRITE | IN_ATTRIB)) != 0) written = true;
        if ((event->mask & IN_MODIFY) != 0) busy = true;
        continue;
      }
      // The name is NUL-padded within len.
      if (event->len == 0 || (event->mask & kEntryChanged) == 0) continue;
      const std::vector<std::string>& names = watched->second.names;
      if (std::find(names.begin(), names.end(), event->name) != names.end()) moved = true;
    }
  }
  if (moved && !Watch()) {
    // Not watched any more: the reason goes to standard error once, and the change that
    // was seen is still reported.
    std::fprintf(stderr, "quarvel: changes of %s are not seen until the next start: %s\n",
                 path_.c_str(), problem_.c_str());
  }
  if (moved || written) {
    Notice();
  } else if (busy && busy_) {
    busy_();
  }
}

void ProfileWatcher::Notice() {
  if (holds_ > 0) {
    pending_ = true;
    return;
  }
  changed_();
}

void ProfileWatcher::Hold() { ++holds_; }

void ProfileWatcher::Resume() {
  if (holds_ == 0 || --holds_ > 0 || !pending_) return;
  pending_ = false;
  changed_();
}

void ProfileWatcher::Forget() { pending_ = false; }

}  // namespace quarvel::resident
