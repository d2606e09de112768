/*
 * Ties a helper process and a file lock to one object's life. Claim takes the per-bus lock, then
 * spawns the helper with one end of a socket pair as its standard input. Tell writes it a line for
 * each thing to undo, and the destructor sends the end word, waits, and lets the lock go. Only a
 * lock held elsewhere past the wait makes Claim return null; other troubles go into problem_, and
 * the object works without the lock or the helper.
 */
#include "resident/session/kde_watchdog.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/system/modules.h"
#include "platform/system/single_instance.h"
#include "resident/session/kde_watchdog_protocol.h"

extern char** environ;

namespace quarvel::resident {

namespace {

namespace protocol = kde_watchdog;
using Clock = std::chrono::steady_clock;

// Long enough for a watchdog to undo a death; a holder past it is a copy that runs.
constexpr auto kLockWait = std::chrono::seconds(5);
constexpr auto kEndWait = std::chrono::seconds(2);

// The session bus's own id: the lock is per bus, as KGlobalAccel's components are.
std::string BusId() {
  const QDBusMessage reply = QDBusConnection::sessionBus().call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return "";
  std::string id = reply.arguments().at(0).toString().toStdString();
  for (char& c : id) {
    // The id becomes part of a file name, so a slash must not survive: "a/b.c" gives "a_b_c".
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) c = '_';
  }
  return id;
}

}  // namespace

std::unique_ptr<KdeWatchdog> KdeWatchdog::Claim(std::string* error) {
  std::unique_ptr<KdeWatchdog> watchdog(new KdeWatchdog());
  std::string folderProblem;
  const std::string folder = platform::ChannelFolder(&folderProblem);
  const std::string bus = BusId();
  if (folder.empty() || bus.empty()) {
    // Without the lock the watchdog still undoes a death; only a start right after one
    // could race it.
    watchdog->problem_ = folder.empty() ? folderProblem : "the session bus gives no id";
  } else {
    const std::string path = folder + "/quarvel-kde-" + bus + ".lock";
    watchdog->lockFd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (watchdog->lockFd_ < 0) {
      watchdog->problem_ = "cannot open " + path + ": " + std::strerror(errno);
    } else {
      const Clock::time_point deadline = Clock::now() + kLockWait;
      // A blocking flock has no time limit, so this polls every 10 ms, at most about 500 times in
      // the 5 s.
      while (::flock(watchdog->lockFd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) {
          watchdog->problem_ = "cannot lock " + path + ": " + std::strerror(errno);
          break;
        }
        if (Clock::now() >= deadline) {
          if (error != nullptr) {
            *error =
                "another copy of Quarvel holds its KDE shortcuts on this session (" + path + ")";
          }
          return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
  }

  const std::string program = platform::FindHelperProgram(protocol::kProgram);
  if (program.empty()) {
    watchdog->problem_ = std::string(protocol::kProgram) + " is missing";
    return watchdog;
  }
  int ends[2] = {-1, -1};
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    watchdog->problem_ = std::string("no socket for the watchdog: ") + std::strerror(errno);
    return watchdog;
  }
  std::string name = program;
  char* argv[] = {name.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  const bool locked = watchdog->lockFd_ >= 0;
  // flock belongs to the open file, not to the descriptor: through this copy the lock outlasts a
  // quarvel that dies, until the helper closes it too.
  if (locked) posix_spawn_file_actions_adddup2(&actions, watchdog->lockFd_, protocol::kLockFd);
  // Nothing else of quarvel's: a descriptor the watchdog kept would outlive quarvel.
  posix_spawn_file_actions_addclosefrom_np(&actions, protocol::kLockFd + (locked ? 1 : 0));
  // posix_spawn returns the error number instead of setting errno. The child's end is closed here
  // afterwards either way, as only the child reads from it.
  const int spawned =
      ::posix_spawn(&watchdog->pid_, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  if (spawned != 0) {
    // A failed spawn leaves pid_ unspecified; -1 keeps Watching() false and stops the destructor
    // from waiting on it.
    watchdog->pid_ = -1;
    ::close(ends[0]);
    watchdog->problem_ = "cannot start " + program + ": " + std::strerror(spawned);
    return watchdog;
  }
  watchdog->socket_ = ends[0];
  return watchdog;
}

KdeWatchdog::~KdeWatchdog() {
  if (pid_ > 0) {
    // Sent before the close, so that the helper reads the word ahead of the end of file.
    Tell(protocol::kEnd, "");
    ::close(socket_);
    const Clock::time_point deadline = Clock::now() + kEndWait;
    // Zero means the helper still runs. Past the deadline it is killed, and the blocking waitpid
    // then reaps it, so no zombie stays.
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) {
      if (Clock::now() >= deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // Comes last: once the helper has ended, its copy of the descriptor is gone too, and this close
  // frees the lock.
  if (lockFd_ >= 0) ::close(lockFd_);
}

void KdeWatchdog::UnregisterAtDeath(const std::string& component) {
  Tell(protocol::kComponent, component);
}

void KdeWatchdog::UnloadAtDeath(const std::string& script) { Tell(protocol::kScript, script); }

void KdeWatchdog::Tell(const std::string& word, const std::string& name) {
  if (socket_ < 0) return;
  std::string line = word;
  if (!name.empty()) line += " " + name;
  line += "\n";
  // Dropped whole, since a line cut short would give a wrong name.
  if (line.size() > protocol::kMaxLine) return;
  // A watchdog that died must not end quarvel with SIGPIPE.
  for (std::size_t sent = 0; sent < line.size();) {
    const ssize_t n = ::send(socket_, line.data() + sent, line.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      if (n < 0 && errno == EINTR) continue;
      return;
    }
    // A short send only moves the start on: 12 bytes taken of 20 leave 8 for the next round.
    sent += static_cast<std::size_t>(n);
  }
}

}  // namespace quarvel::resident
