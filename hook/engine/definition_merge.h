// The three-way merge of definitions: what one side changed against a common base, laid
// over what the other side holds now.
#pragma once

#include <vector>

#include "hook/engine/definition_set.h"

namespace quarvel::engine {

// A definition that both sides changed, each in its own way.
struct MergeConflict {
  enum class Kind {
    kKey,            // index: the key index
    kSessionSlot,    // index: the slot (its name, maximize or exact-match flag)
    kToggleRing,     // the ring's names or its maximize or exact-match flag
    kSkipMinimized,  // skipflag
    kLoop,           // loopflag
    kSkipHidden,     // skiphide
  };
  Kind kind;
  int index = 0;

  friend bool operator==(const MergeConflict&, const MergeConflict&) = default;
};

struct MergeResult {
  DefinitionSet merged;
  std::vector<MergeConflict> conflicts;  // in the order above, each definition once
};

// `theirs` with every definition that `mine` changed against `base` taken from `mine`.
// Where both changed a definition differently, `mine` wins and the definition is named in
// `conflicts`. A definition is one key's binding, one slot's name, one flag, an option, or
// the toggle ring's names as a whole (its entries move up when one is removed, so they
// are not merged one by one). Names compare as texts: bytes after their NUL do not count.
MergeResult MergeDefinitions(const DefinitionSet& base, const DefinitionSet& mine,
                             const DefinitionSet& theirs);

}  // namespace quarvel::engine
