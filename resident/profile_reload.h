// Live reload of the definition profile: when another program (qvsetup, an editor) has
// replaced or written the profile, the running program reads it again with rpro, so that
// a key bound there works at its next press.
//
// A profile is taken only when it reads completely: it is first read and checked as a
// whole, then read by rpro under the engine lock (so no key press sees half of it), and
// kept only when the file did not change in between. A damaged or incomplete profile is
// not taken: the definitions in force stay, and `refused` is told the file, the line and
// what is wrong, once for each content of the file.
#pragma once

#include <cstddef>
#include <QTimer>
#include <functional>
#include <string>

#include "resident/profile_watcher.h"

namespace quarvel::resident {

struct ProfileRefusal {
  std::string file;
  std::size_t line = 0;  // 0 when the fault is not on one line
  std::string reason;
};

class ProfileReload {
 public:
  enum class Outcome {
    kTaken,      // read with rpro and in force
    kUnchanged,  // the same content as last taken, refused or written by this program
    kRefused,    // damaged or incomplete; `refused` was told
    kMissing,    // no file, or no definitions in it: the definitions in force stay
    kChanging,   // the file changed while it was read; it is read again at once
  };

  // Watches the profile at `path` (absolute). `refused` runs for each profile not taken.
  ProfileReload(std::string path, std::function<void(const ProfileRefusal&)> refused);

  bool Active() const { return watcher_.Active(); }
  const std::string& Problem() const { return watcher_.Problem(); }

  // For the key definition dialog: Hold() when it opens. When it ends with Cancel,
  // Resume() takes a change seen meanwhile. When it ends with OK, after the program has
  // written the profile itself, ResumeAfterOwnWrite(): that write is not read back as a
  // change, and its definitions replace whatever another program wrote meanwhile.
  void Hold();
  void Resume();
  void ResumeAfterOwnWrite();
  bool Held() const { return watcher_.Held(); }

  // Reads the profile now, as after a change (the watcher calls it).
  Outcome Check();

  // For tests: the outcome of the latest check, and how many checks ran.
  Outcome LastOutcome() const { return last_; }
  int Checks() const { return checks_; }

 private:
  void Changed();

  std::string path_;
  std::function<void(const ProfileRefusal&)> refused_;
  std::string known_;  // the content last taken, refused or written by this program
  bool knowsContent_ = false;
  Outcome last_ = Outcome::kUnchanged;
  int checks_ = 0;
  QTimer reread_;  // reads again after a read that raced with a writer
  ProfileWatcher watcher_;
};

// The profile the running program reads, as a POSIX path; empty when it has none (a drive
// path that maps nowhere, or a relative configuration folder).
std::string DefinitionProfileFile();

}  // namespace quarvel::resident
