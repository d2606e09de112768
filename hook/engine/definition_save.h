// Storing the definitions in force without making a key press wait: the engine lock is
// held only to copy them, never while the profile is read, written or waited for.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "hook/engine/definition_merge.h"
#include "hook/engine/definition_set.h"

namespace quarvel::engine {

// How long the resident program waits for another program that holds the profile's lock.
inline constexpr std::chrono::milliseconds kProfileLockLimit{2000};

struct SaveResult {
  enum class Status {
    kSaved,   // written; `saved` is in force
    kBusy,    // another program kept the profile's lock past the limit: nothing written
    kFailed,  // the profile could not be written: `reason` says why
  };
  Status status = Status::kFailed;
  std::string reason;
  std::vector<MergeConflict> conflicts;  // definitions that both sides changed
  DefinitionSet saved;
};

// Lays what changed in the definitions in force against `base` over the profile as it is
// now (see MergeDefinitions), writes the result, and puts it in force, so that a change
// another program made meanwhile is neither lost in the file nor missing in force. Waits
// at most `lockLimit` for the profile's lock. Unless saved, the definitions in force stay
// as they were.
SaveResult SaveDefinitionsOver(const DefinitionSet& base,
                               std::chrono::milliseconds lockLimit = kProfileLockLimit);

// The definitions in force, copied under the engine lock.
DefinitionSet DefinitionsInForce();

// Puts `set` in force under the engine lock and tells the input layer.
void PutInForce(const DefinitionSet& set);

}  // namespace quarvel::engine
