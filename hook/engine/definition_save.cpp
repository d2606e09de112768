/*
 * Merges three copies of the definitions (the caller's base, those in force, the profile's) and
 * stores the result. SaveDefinitionsOver copies the shared set, lets go of the engine lock, then
 * holds the profile's lock from the read to its return. PutInForce therefore takes the engine lock
 * inside the profile's lock, and only after the write succeeded.
 */
#include "hook/engine/definition_save.h"

#include <cerrno>
#include <cstring>

#include "hook/engine/definition_profile.h"
#include "hook/engine/engine_state.h"
#include "platform/profile/profile_lock.h"

namespace quarvel::engine {

DefinitionSet DefinitionsInForce() {
  const EngineLockGuard guard(EngineLock());
  return Engine().definitions;
}

void PutInForce(const DefinitionSet& set) {
  {
    const EngineLockGuard guard(EngineLock());
    Engine().definitions = set;
  }
  // Sent after the inner scope ends, so that a thread woken by it finds the new set in place.
  NotifyDefinitionsChanged();
}

SaveResult SaveDefinitionsOver(const DefinitionSet& base, std::chrono::milliseconds lockLimit) {
  SaveResult result;
  pm::HAB hab = 0;
  DefinitionSet mine;
  {
    const EngineLockGuard guard(EngineLock());
    mine = Engine().definitions;
    hab = Engine().registration.hab;
  }
  const std::string path = DefinitionProfilePath();
  std::string problem;
  if (!platform::ProfileFileOf(path.c_str(), &problem)) {
    // The status is still kFailed from SaveResult's default, so a failing return fills in just the
    // reason.
    result.reason = problem.empty() ? "the path names no file" : problem;
    return result;
  }
  // From the read of the profile to its write, no other program's write lands between.
  errno = 0;
  const platform::ProfileLock lock(path.c_str(), {lockLimit, {}, {}});
  if (lock.timedOut()) {
    result.status = SaveResult::Status::kBusy;
    result.reason = "another program is changing the profile";
    return result;
  }
  if (!lock.held()) {
    result.reason = errno != 0 ? std::strerror(errno) : "its folder cannot be made";
    return result;
  }
  DefinitionSet theirs = base;  // what the profile lacks counts as unchanged
  ReadDefinitionProfile(theirs, hab, path);
  MergeResult merged = MergeDefinitions(base, mine, theirs);
  errno = 0;
  if (WriteDefinitionProfile(merged.merged, hab, path) != 0) {
    // Copied at once, because building the reason string may itself change errno.
    const int error = errno;
    result.reason = error != 0 ? std::strerror(error) : "the file could not be written";
    return result;
  }
  PutInForce(merged.merged);
  result.status = SaveResult::Status::kSaved;
  result.conflicts = std::move(merged.conflicts);
  result.saved = merged.merged;
  return result;
}

}  // namespace quarvel::engine
