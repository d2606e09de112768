#include "platform/system/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/system/boot_drive.h"

namespace quarvel::platform {

namespace {

// A folder is safe when it is a real folder (not a link), ours, and closed to others.
bool SafeFolder(const std::string& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() &&
         (info.st_mode & 077) == 0;
}

// A folder on the way to the channel folder: a real folder of this user (or, for the home
// itself, of root) that nobody else can write to, so that nobody else can swap what is in it.
bool SafeParent(const std::string& path, bool mayBeRoots) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  const bool owner = info.st_uid == ::geteuid() || (mayBeRoots && info.st_uid == 0);
  return owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::string HostName() {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "localhost";
  std::string name(host);
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return name;
}

// <home>/.cache/quarvel/run-<host>, each level made 0700 when missing and checked.
std::string HomeChannelFolder(std::string* problem) {
  const std::string home = HomeDirectory();
  if (home.empty() || home.front() != '/' || !SafeParent(home, true)) {
    if (problem) *problem = "the home folder " + home + " is missing or open to others";
    return {};
  }
  std::string path = home == "/" ? std::string() : home;
  const std::string levels[] = {".cache", "quarvel", "run-" + HostName()};
  for (const std::string& level : levels) {
    path += "/" + level;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
      if (problem) *problem = "cannot make " + path + ": " + std::strerror(errno);
      return {};
    }
    const bool last = &level == &levels[2];
    if (last ? !SafeFolder(path) : !SafeParent(path, false)) {
      if (problem) *problem = path + " is not a folder of this user closed to others";
      return {};
    }
  }
  return path;
}

// Room for the wake-ups of many copies started at once while this one is still starting.
constexpr int kBacklog = 64;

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
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");  // NOLINT(concurrency-mt-unsafe)
  if (runtime != nullptr && runtime[0] == '/' && SafeFolder(runtime)) return runtime;
  return HomeChannelFolder(problem);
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

SingleInstance::Role SingleInstance::Claim(bool wakeFirst) {
  // Without the lock there is no telling whether another copy runs: running anyway could
  // make two, so the claim fails closed.
  if (lockPath_.empty()) return Role::kRefused;
  lockFd_ = ::open(lockPath_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lockFd_ < 0) {
    problem_ = "cannot open " + lockPath_ + ": " + std::strerror(errno);
    return Role::kRefused;
  }
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK) {
      problem_ = "cannot lock " + lockPath_ + ": " + std::strerror(errno);
      ::close(lockFd_);
      lockFd_ = -1;
      return Role::kRefused;
    }
    ::close(lockFd_);
    lockFd_ = -1;
    if (!wakeFirst) return Role::kRunning;
    if (Wake()) return Role::kWoken;
    // The lock is held, so a copy runs (perhaps stopped or busy): starting a second one
    // would only give two programs fighting over the same keys.
    problem_ = "another copy holds " + lockPath_ + " but did not answer on " + socketPath_ +
               " within " + std::to_string(kWakeLimitMs) + " ms";
    return Role::kUnanswered;
  }
  // The lock is ours, so a socket file left by a copy that crashed is stale.
  ::unlink(socketPath_.c_str());
  sockaddr_un address;
  listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (listenFd_ < 0 || !FillAddress(socketPath_, address) ||
      ::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listenFd_, kBacklog) != 0) {
    problem_ = "cannot listen on " + socketPath_ + ": " + std::strerror(errno);
    if (listenFd_ >= 0) ::close(listenFd_);
    listenFd_ = -1;
    return Role::kAlone;
  }
  return Role::kFirst;
}

namespace {

enum class Attempt { kDelivered, kRetry, kFailed };

// One connection attempt that waits at most until `deadline`. The socket does not block,
// so a first copy that is stopped, or whose queue is full, cannot hold this copy up.
Attempt TryWake(const sockaddr_un& address, std::chrono::steady_clock::time_point deadline) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return Attempt::kFailed;
  bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (!connected && errno == EINPROGRESS) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{fd, POLLOUT, 0};
    int error = 0;
    socklen_t length = sizeof error;
    connected = ::poll(&waiting, 1, static_cast<int>(std::max<long>(left.count(), 0))) == 1 &&
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
  }
  if (!connected) {
    ::close(fd);
    return Attempt::kRetry;  // not listening yet, or its queue is full
  }
  // The first copy counts the connection itself and may close it before the byte
  // arrives: that is a wake-up delivered, and must not end this copy with SIGPIPE.
  const char wake = 'w';
  const bool delivered = ::send(fd, &wake, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1 ||
                         errno == EPIPE || errno == ECONNRESET;
  ::close(fd);
  return delivered ? Attempt::kDelivered : Attempt::kFailed;
}

}  // namespace

bool SingleInstance::Wake() {
  sockaddr_un address;
  if (!FillAddress(socketPath_, address)) return false;
  // The first copy may hold the lock without listening yet, or be too busy to take the
  // connection: retry until the limit, which bounds the whole of this copy's wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWakeLimitMs);
  for (;;) {
    const Attempt attempt = TryWake(address, deadline);
    if (attempt != Attempt::kRetry) return attempt == Attempt::kDelivered;
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
        std::chrono::milliseconds(40), deadline - now));
  }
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
