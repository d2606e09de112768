// The watchdog of quarvel's KDE back end: a small process (quarvel-kde-watchdog) that
// undoes what quarvel put into KWin, should quarvel die without its normal end (SIGKILL,
// a crash): its KGlobalAccel component and its KWin script. A normal end needs nothing
// of it; it never outlives quarvel otherwise.
//
// Claiming it also takes quarvel's lock on its KDE shortcuts of this session bus (a file
// in the runtime folder, named by the bus's id), which the watchdog holds too until it
// has undone a death: a copy started right after another died binds its keys only once
// the old watchdog is done, so that it cannot unregister the new copy's chords.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace quarvel::resident {

class KdeWatchdog {
 public:
  // Takes the lock, waiting a few seconds for the watchdog of a copy that died, and starts
  // the watchdog. Null, with `error` set, when another copy holds the lock all that time.
  static std::unique_ptr<KdeWatchdog> Claim(std::string* error);
  // A normal end: tells the watchdog, waits for it to end, lets the lock go.
  ~KdeWatchdog();

  KdeWatchdog(const KdeWatchdog&) = delete;
  KdeWatchdog& operator=(const KdeWatchdog&) = delete;

  // The watchdog runs. Else Problem() says why not.
  bool Watching() const { return pid_ > 0; }
  const std::string& Problem() const { return problem_; }

  // What to undo at a death: the component's actions are unregistered, the KWin script
  // unloaded.
  void UnregisterAtDeath(const std::string& component);
  void UnloadAtDeath(const std::string& script);

 private:
  KdeWatchdog() = default;
  void Tell(const std::string& word, const std::string& name);

  int lockFd_ = -1;
  int socket_ = -1;  // quarvel's end of the watchdog's standard input
  pid_t pid_ = -1;
  std::string problem_;
};

}  // namespace quarvel::resident
