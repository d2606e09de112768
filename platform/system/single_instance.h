// One running copy per user and X display: a lock file held with flock (the kernel lets
// it go however the holder ends) and a Unix socket beside it, on which later copies wake
// the first one. Both live in $XDG_RUNTIME_DIR, else in a 0700 folder in the user's own
// home, checked before use; never in a shared folder such as /tmp, where another user
// could plant the folder first.
#pragma once

#include <string>

namespace quarvel::platform {

class SingleInstance {
 public:
  enum class Role {
    kFirst,   // this copy holds the lock and listens
    kWoken,   // another copy runs and has been woken
    kUnanswered,  // another copy holds the lock but took no wake-up within kWakeLimitMs
    kAlone,   // this copy holds the lock, but cannot listen: later copies cannot wake it
    kRefused,  // the lock cannot be had (no safe folder, its file cannot be opened): this
               // copy cannot tell whether another runs, so it must not run
    kRunning,  // another copy runs, and was left alone (Claim(false))
  };

  // `display` as in $DISPLAY; ":0", ":0.0" and "unix:0" name the same display.
  explicit SingleInstance(const std::string& display);
  ~SingleInstance();
  SingleInstance(const SingleInstance&) = delete;
  SingleInstance& operator=(const SingleInstance&) = delete;

  // Takes the lock, or finds the copy that holds it; that copy is woken only with
  // `wakeFirst` (a start by the session leaves a running copy as it is).
  Role Claim(bool wakeFirst = true);

  // The listening socket, -1 unless Claim() answered kFirst.
  int ListenFd() const { return listenFd_; }

  // Accepts every waiting connection; returns how many came from this user (connections
  // of other users are closed unanswered).
  int AcceptWakeUps();

  const std::string& SocketPath() const { return socketPath_; }
  // Why the role is kAlone, kUnanswered or kRefused; names the file or folder.
  const std::string& Problem() const { return problem_; }

 private:
  bool Wake();

  std::string lockPath_;
  std::string socketPath_;
  std::string problem_;
  int lockFd_ = -1;
  int listenFd_ = -1;
};

// "host:number" of a display name: the screen is dropped, "unix" is the local host.
std::string DisplayKey(const std::string& display);

// How long a second copy tries to wake the first, all attempts together.
inline constexpr int kWakeLimitMs = 2000;

// The folder for the channel: $XDG_RUNTIME_DIR when it is an absolute folder of this user
// closed to others, else <home>/.cache/quarvel/run-<host> (made 0700 when missing; the host
// is in the name because a home may be shared between machines). Empty, with `problem`
// set, when neither is safe.
std::string ChannelFolder(std::string* problem);

}  // namespace quarvel::platform
