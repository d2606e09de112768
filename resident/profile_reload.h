// Live reload of the definition profile: when another program (qvsetup, an editor) has
// replaced or written the profile, the running program takes it, so that a key bound there
// works at its next press.
//
// A profile is taken only when it reads completely: its bytes are read once, checked as a
// whole, and exactly those bytes are put in force (under the engine lock, so no key press
// sees half of them). A profile that does not read completely may be one a writer is
// still writing: it is read again once the file has been quiet for a short time, and only
// when it is still damaged or incomplete then is it refused. The definitions in force
// stay, and `refused` is told the file, the line and what is wrong, once for each content
// of the file; `taken` is told when a later complete profile replaced such a cause.
#pragma once

#include <QTimer>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "hook/engine/definition_set.h"
#include "resident/profile_watcher.h"

namespace quarvel::resident {

struct ProfileRefusal {
  std::string file;
  std::size_t line = 0;  // 0 when the fault is not on one line
  std::string reason;
};

// How long the file must stay quiet before a profile that did not read completely is
// read again and, if it still does not, refused.
inline constexpr int kQuietMs = 300;

class ProfileReload {
 public:
  enum class Outcome {
    kTaken,      // in force
    kUnchanged,  // the same content as last taken or refused
    kRefused,    // damaged or incomplete after the quiet time; `refused` was told
    kMissing,    // no file, or no definitions in it: the definitions in force stay
    kSettling,   // not complete (yet): read again once the file has been quiet
  };

  // Watches the profile at `path` (absolute) from the folder `top` down (empty: the
  // profile's own folder; see ProfileWatcher). `refused` runs for each profile not taken,
  // `taken` for each one taken.
  ProfileReload(std::string path, std::string top,
                std::function<void(const ProfileRefusal&)> refused,
                std::function<void()> taken = {});

  bool Active() const { return watcher_.Active(); }
  const std::string& Problem() const { return watcher_.Problem(); }

  // For the key definition dialog: Hold() when it opens, so that the definitions it edits
  // are not replaced under it. When it ends with Cancel, Resume() takes a change seen
  // meanwhile. When it ends with OK, the program saves the dialog's edits over the profile
  // as it is now, against MergeBase() of what the dialog opened with, and then calls
  // ResumeAfterSave(): after a save that failed, the edits stay in force over every
  // later profile taken, until a save succeeds.
  void Hold();
  void Resume();
  bool Held() const { return watcher_.Held(); }
  engine::DefinitionSet MergeBase(const engine::DefinitionSet& openedWith) const;
  void ResumeAfterSave(bool saved, const engine::DefinitionSet& base);

  // Reads the profile now, as after a change (the watcher calls it).
  Outcome Check();

  // For tests: the outcome of the latest check, how many checks ran, and the watcher.
  Outcome LastOutcome() const { return last_; }
  int Checks() const { return checks_; }
  const ProfileWatcher& Watcher() const { return watcher_; }

 private:
  void Changed();
  Outcome Settle();
  void Take(const engine::DefinitionSet& read, const std::string& bytes);
  // `bytes`: the content refused; null for a file that could not be read at all.
  Outcome Refuse(const ProfileRefusal& refusal, const std::string* bytes);
  // `bytes` is the content last taken or refused: the same content is not looked at again.
  void Remember(const std::string& bytes);

  std::string path_;
  std::function<void(const ProfileRefusal&)> refused_;
  std::function<void()> taken_;
  std::optional<std::string> known_;         // the content last taken or refused
  std::optional<std::string> knownProblem_;  // the last refusal of a file not read
  Outcome last_ = Outcome::kUnchanged;
  int checks_ = 0;
  bool quietCheck_ = false;  // the check that runs once the file has been quiet
  QTimer quiet_;
  // After a save that failed: what the unsaved edits are measured against.
  std::optional<engine::DefinitionSet> unsavedBase_;
  ProfileWatcher watcher_;
};

// The profile the running program reads, as a POSIX path; empty when it has none (a drive
// path that maps nowhere, or a relative configuration folder).
std::string DefinitionProfileFile();

// The folder from which the running program watches its profile: the configuration
// folder that holds the drive's folder, so that the drive's folder going and coming back
// is seen.
std::string DefinitionProfileWatchTop();

}  // namespace quarvel::resident
