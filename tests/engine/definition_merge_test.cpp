// The three-way merge behind OK: what the dialog changed goes over what another program
// changed meanwhile, definition by definition, and what both changed is named.
#include "hook/engine/definition_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace quarvel::engine {
namespace {

using Kind = MergeConflict::Kind;
using Edit = std::function<void(DefinitionSet&)>;

// The field is cleared first, so a shorter name leaves no tail of the old one and whole sets can
// be compared with memcmp. The length is not checked: the text must be shorter than the field, or
// its end is lost.
void SetName(NameField& field, const char* text) {
  field.fill('\0');
  std::memcpy(field.data(), text, std::strlen(text));
}

// Each row edits two copies of one base and states the merged result as edits to a third copy. A
// change on one side is taken silently, equal changes are no conflict, and for different changes
// mine is kept and the item is reported.
TEST(MergeDefinitions, EachSideKeepsWhatOnlyItChangedAndMineWinsWhereBothDid) {
  // An empty Edit means that side left the base as it is; the loop tests for it because calling an
  // empty std::function throws.
  const struct {
    const char* what;
    Edit mine;
    Edit theirs;
    Edit expected;  // applied to the base
    std::vector<MergeConflict> conflicts;
  } cases[] = {
      {"nobody changed anything", {}, {}, {}, {}},
      {"only mine bound a key", [](auto& s) { s.defs[21] = MINALL; }, {},
       [](auto& s) { s.defs[21] = MINALL; }, {}},
      {"only theirs bound a key", {}, [](auto& s) { s.defs[22] = MAXALL; },
       [](auto& s) { s.defs[22] = MAXALL; }, {}},
      {"each bound another key", [](auto& s) { s.defs[21] = MINALL; },
       [](auto& s) { s.defs[22] = MAXALL; },
       [](auto& s) {
         // Keys are merged one by one, so edits to indexes 21 and 22 from different sides both
         // survive.
         s.defs[21] = MINALL;
         s.defs[22] = MAXALL;
       },
       {}},
      {"both bound the same key differently", [](auto& s) { s.defs[21] = MINALL; },
       [](auto& s) { s.defs[21] = RESALL; }, [](auto& s) { s.defs[21] = MINALL; },
       {{Kind::kKey, 21}}},
      {"both bound the same key alike", [](auto& s) { s.defs[21] = MINALL; },
       [](auto& s) { s.defs[21] = MINALL; }, [](auto& s) { s.defs[21] = MINALL; }, {}},
      {"mine unbound the key theirs rebound", [](auto& s) { s.defs[339] = NOTHING; },
       [](auto& s) { s.defs[339] = MINALL; }, [](auto& s) { s.defs[339] = NOTHING; },
       {{Kind::kKey, 339}}},
      {"a slot's name by theirs, its flag by mine", [](auto& s) { s.sessflag[4] = 1; },
       [](auto& s) { SetName(s.sessname[3], "EDITOR"); },
       [](auto& s) {
         // The name comes from theirs and the flag from mine, and both survive with no conflict
         // reported.
         s.sessflag[4] = 1;
         SetName(s.sessname[3], "EDITOR");
       },
       {}},
      {"a slot's name by both", [](auto& s) { SetName(s.sessname[3], "MINE"); },
       [](auto& s) { SetName(s.sessname[3], "THEIRS"); },
       [](auto& s) { SetName(s.sessname[3], "MINE"); }, {{Kind::kSessionSlot, 3}}},
      {"the ring as a whole: mine removed an entry, theirs added one",
       [](auto& s) { SetName(s.togname[0], "B"); },
       [](auto& s) {
         // Against the base ring A, B this side adds only C at entry 2, while mine changes only
         // entry 0. They still conflict, once and with index 0, and C is not kept, because the
         // ring is taken entire from one side.
         SetName(s.togname[0], "A");
         SetName(s.togname[1], "B");
         SetName(s.togname[2], "C");
       },
       [](auto& s) { SetName(s.togname[0], "B"); }, {{Kind::kToggleRing, 0}}},
      {"the options by both", [](auto& s) {
         s.loopflag = 0;
         s.skiphide = 0;
         s.skipflag = 1;
       },
       [](auto& s) {
         // These values differ from mine in all three options, so each option is a conflict of its
         // own.
         s.loopflag = 5;
         s.skiphide = 7;
         s.skipflag = 9;
       },
       [](auto& s) {
         // All of mine's options win. The conflicts are compared as a vector, so their order
         // counts too: skip minimized, loop, skip hidden.
         s.loopflag = 0;
         s.skiphide = 0;
         s.skipflag = 1;
       },
       {{Kind::kSkipMinimized, 0}, {Kind::kLoop, 0}, {Kind::kSkipHidden, 0}}},
  };
  // The two ring names serve the ring row, which needs existing entries to change. The other rows
  // carry them along unchanged.
  DefinitionSet base = BuiltInDefinitions();
  SetName(base.togname[0], "A");
  SetName(base.togname[1], "B");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DefinitionSet mine = base;
    DefinitionSet theirs = base;
    DefinitionSet expected = base;
    if (c.mine) c.mine(mine);
    if (c.theirs) c.theirs(theirs);
    if (c.expected) c.expected(expected);
    const MergeResult result = MergeDefinitions(base, mine, theirs);
    // Compares every byte, including those after the names' ends, so a merge that touched an
    // unrelated member fails as well.
    EXPECT_EQ(std::memcmp(&result.merged, &expected, sizeof expected), 0);
    EXPECT_EQ(result.conflicts, c.conflicts);
  }
}

// Mine differs from the base only at byte 50, far behind the NUL that ends "EDITOR" after six
// letters. The slot therefore counts as unchanged in mine and theirs is taken. A comparison by
// bytes would see two changes, keep "EDITOR" and report a conflict.
TEST(MergeDefinitions, NamesCompareAsTextsNotByTheBytesAfterTheirEnd) {
  DefinitionSet base = BuiltInDefinitions();
  SetName(base.sessname[0], "EDITOR");
  DefinitionSet mine = base;
  mine.sessname[0][50] = 'x';  // not part of the name
  DefinitionSet theirs = base;
  SetName(theirs.sessname[0], "BROWSER");
  const MergeResult result = MergeDefinitions(base, mine, theirs);
  EXPECT_STREQ(result.merged.sessname[0].data(), "BROWSER");
  EXPECT_TRUE(result.conflicts.empty());
}

}  // namespace
}  // namespace quarvel::engine
