#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace quarvel::platform {

namespace {

// A folder is safe when it is a real folder (not a link), ours, and closed to others.
bool SafeFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

bool FillAddress(const std::string& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

}  // namespace

std::string DisplayKey(const std::string& display) {
  std::string key = display.empty() ? std::string(":0") : display;
  const std::size_t colon = key.rfind(':');
  if (colon != std::string::npos) {
    const std::size_t dot = key.find('.', colon);
    if (dot != std::string::npos) key.erase(dot);
    if (key.compare(0, colon, "unix") == 0) key.erase(0, colon);
  }
  for (char& c : key) {
    if (c == '/') c = '_';  // the key becomes part of a file name
  }
  return key;
}

std::string ChannelFolder(std::string* problem) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] == '/' && SafeFolder(runtime)) return runtime;
  const std::string fallback = "/tmp/quarvel-" + std::to_string(::geteuid());
  if (::mkdir(fallback.c_str(), 0700) != 0 && errno != EEXIST) {
    if (problem) *problem = "cannot make " + fallback + ": " + std::strerror(errno);
    return {};
  }
  if (!SafeFolder(fallback)) {
    if (problem) *problem = fallback + " is not a folder of this user closed to others";
    return {};
  }
  return fallback;
}

SingleInstance::SingleInstance(const std::string& display) {
  const std::string folder = ChannelFolder(&problem_);
  if (folder.empty()) return;
  const std::string base = folder + "/HOTKEYSEM-" + DisplayKey(display);
  lockPath_ = base + ".lock";
  socketPath_ = base + ".sock";
}

SingleInstance::~SingleInstance() {
  if (listenFd_ >= 0) {
    ::close(listenFd_);
    ::unlink(socketPath_.c_str());  // still ours: the lock is held until the next line
  }
  if (lockFd_ >= 0) ::close(lockFd_);
}

SingleInstance::Role SingleInstance::Claim() {
  if (lockPath_.empty()) return Role::kAlone;
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    problem_ = "cannot open " + lockPath_ + ": " + std::strerror(errno);
    return Role::kAlone;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      problem_ = "cannot lock " + lockPath_ + ": " + std::strerror(errno);
      return Role::kAlone;
    }
    ::close(lockFd_);
    lockFd_ = -1;
    if (Wake()) return Role::kWoken;
    problem_ = "another copy holds " + lockPath_ + " but does not answer on " + socketPath_;
    return Role::kAlone;
  }
  // The lock is ours, so a socket file left by a copy that crashed is stale.
  ::unlink(socketPath_.c_str());
  sockaddr_un address;
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0 || !FillAddress(socketPath_, address) ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, 16) != 0) {
    problem_ = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return Role::kAlone;
  }
  return Role::kFirst;
}

bool SingleInstance::Wake() {
  sockaddr_un address;
  if (!FillAddress(socketPath_, address)) return false;
  // The first copy may hold the lock without listening yet: retry for a short while.
  for (int attempt = 0; attempt < 50; ++attempt) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      // The first copy counts the connection itself and may close it before the byte
      // arrives: that is a wake-up delivered, and must not end this copy with SIGPIPE.
      const char wake = 'w';
      const bool delivered =
          ::send(fd, &wake, 1, MSG_NOSIGNAL) == 1 || errno == EPIPE || errno == ECONNRESET;
      ::close(fd);
      return delivered;
    }
    ::close(fd);
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
  }
  return false;
}

int SingleInstance::AcceptWakeUps() {
  int woken = 0;
  for (;;) {
    const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    ucred peer{};
    socklen_t length = sizeof peer;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && length == sizeof peer &&
        peer.uid == ::geteuid()) {
      ++woken;
    }
    ::close(fd);
  }
  return woken;
}

}  // namespace quarvel::platform
