#include "resident/profile_watcher.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <utility>

namespace quarvel::resident {

ProfileWatcher::ProfileWatcher(std::string path, std::function<void()> changed)
    : changed_(std::move(changed)) {
  const std::size_t slash = path.rfind('/');
  folder_ = slash == 0 ? "/" : path.substr(0, slash);
  name_ = path.substr(slash + 1);

  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd_ < 0) {
    problem_ = std::strerror(errno);
    return;
  }
  // Only a finished write and a file moved into place count: a writer that is still
  // writing has not closed the file yet, and a temporary file beside it has another name.
  if (::inotify_add_watch(fd_, folder_.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_ONLYDIR) < 0) {
    problem_ = folder_ + ": " + std::strerror(errno);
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

void ProfileWatcher::ReadEvents() {
  alignas(inotify_event) char buffer[16 * 1024];
  bool seen = false;
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;  // EAGAIN: every queued event has been read
    for (ssize_t at = 0; at + static_cast<ssize_t>(sizeof(inotify_event)) <= got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      // A lost event queue may have held a change of the file.
      if ((event->mask & IN_Q_OVERFLOW) != 0) seen = true;
      // The name is NUL-padded within len.
      if (event->len > 0 && std::strcmp(event->name, name_.c_str()) == 0) seen = true;
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  if (seen) Notice();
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
