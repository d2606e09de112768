#include "hook/engine/definition_merge.h"

#include <algorithm>
#include <cstring>

namespace quarvel::engine {

namespace {

bool SameName(const NameField& a, const NameField& b) {
  return std::strncmp(a.data(), b.data(), a.size()) == 0;
}

bool SameRing(const std::array<NameField, kToggleSlots>& a,
              const std::array<NameField, kToggleSlots>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), SameName);
}

// Merges one definition into `merged` (which starts as theirs); whether it conflicts.
template <typename Value, typename Same>
bool MergeOne(const Value& base, const Value& mine, const Value& theirs, Value& merged,
              Same same) {
  if (same(mine, base)) return false;  // only they changed it, or nobody did
  merged = mine;
  return !same(theirs, base) && !same(theirs, mine);
}

template <typename Value>
bool MergeOne(const Value& base, const Value& mine, const Value& theirs, Value& merged) {
  return MergeOne(base, mine, theirs, merged, [](const Value& a, const Value& b) { return a == b; });
}

void Note(std::vector<MergeConflict>& conflicts, MergeConflict conflict) {
  if (std::find(conflicts.begin(), conflicts.end(), conflict) == conflicts.end()) {
    conflicts.push_back(conflict);
  }
}

}  // namespace

MergeResult MergeDefinitions(const DefinitionSet& base, const DefinitionSet& mine,
                             const DefinitionSet& theirs) {
  MergeResult result{theirs, {}};
  DefinitionSet& merged = result.merged;
  std::vector<MergeConflict>& conflicts = result.conflicts;
  using Kind = MergeConflict::Kind;

  for (int key = 0; key < kKeyCount; ++key) {
    const auto k = static_cast<std::size_t>(key);
    if (MergeOne(base.defs[k], mine.defs[k], theirs.defs[k], merged.defs[k])) {
      Note(conflicts, {Kind::kKey, key});
    }
  }
  for (int slot = 0; slot < kSessionSlots; ++slot) {
    const auto s = static_cast<std::size_t>(slot);
    const auto f = static_cast<std::size_t>(SessionFlagIndex(slot));
    bool conflict = MergeOne(base.sessname[s], mine.sessname[s], theirs.sessname[s],
                             merged.sessname[s], SameName);
    conflict = MergeOne(base.sessflag[f], mine.sessflag[f], theirs.sessflag[f], merged.sessflag[f]) || conflict;
    conflict = MergeOne(base.exacflag[f], mine.exacflag[f], theirs.exacflag[f], merged.exacflag[f]) || conflict;
    if (conflict) Note(conflicts, {Kind::kSessionSlot, slot});
  }
  constexpr auto r = static_cast<std::size_t>(kRingFlagIndex);
  bool ring = MergeOne(base.togname, mine.togname, theirs.togname, merged.togname, SameRing);
  ring = MergeOne(base.sessflag[r], mine.sessflag[r], theirs.sessflag[r], merged.sessflag[r]) || ring;
  ring = MergeOne(base.exacflag[r], mine.exacflag[r], theirs.exacflag[r], merged.exacflag[r]) || ring;
  if (ring) Note(conflicts, {Kind::kToggleRing, 0});
  if (MergeOne(base.skipflag, mine.skipflag, theirs.skipflag, merged.skipflag)) {
    Note(conflicts, {Kind::kSkipMinimized, 0});
  }
  if (MergeOne(base.loopflag, mine.loopflag, theirs.loopflag, merged.loopflag)) {
    Note(conflicts, {Kind::kLoop, 0});
  }
  if (MergeOne(base.skiphide, mine.skiphide, theirs.skiphide, merged.skiphide)) {
    Note(conflicts, {Kind::kSkipHidden, 0});
  }
  return result;
}

}  // namespace quarvel::engine
