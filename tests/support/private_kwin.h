// A headless KWin of a test's own, started the way the KDE tests start theirs
// (tests/kde/kwin_session.py, run as a server): its own session bus that starts no
// services, runtime folder and HOME, and KWin granting every client its restricted
// interfaces. The session ends with this object, and also when the test's process dies
// (the server reads its end from a pipe). Keys are pressed through qv_kwin_keys, KWin's
// fake keyboard, so they pass KWin's shortcut handling like a real keyboard's.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::testing {

class PrivateKWin {
 public:
  PrivateKWin();  // starts it and waits until KWin answers; Running() tells
  ~PrivateKWin();
  PrivateKWin(const PrivateKWin&) = delete;
  PrivateKWin& operator=(const PrivateKWin&) = delete;

  bool Running() const { return ready_; }
  // Why it is not running.
  const std::string& Error() const { return error_; }

  // Sets this process's environment to the session's (WAYLAND_DISPLAY, the session bus,
  // XDG_RUNTIME_DIR, HOME): call before anything connects.
  void Use() const;

  // Presses the evdev key codes in order and releases them in reverse; returns once KWin
  // has taken them. False when the keyboard does not answer.
  bool Chord(const std::vector<std::uint32_t>& evdevCodes);

 private:
  struct Child {
    pid_t pid = -1;
    int in = -1;   // its standard input
    int out = -1;  // its standard output
  };
  static Child Spawn(const std::vector<std::string>& args, std::string* error);
  static void End(Child& child);
  // The next line the child writes, without its newline; false at its end or after 10 s.
  static bool ReadLine(const Child& child, std::string* line);

  Child server_;
  Child keys_;
  std::vector<std::pair<std::string, std::string>> env_;
  bool ready_ = false;
  std::string error_;
};

}  // namespace quarvel::testing
