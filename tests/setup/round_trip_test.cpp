// What qvsetup stores and lists, read back: by the hook's profile reader, and by qvsetup
// itself from a saved /Display listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "hook/engine/definition_profile.h"
#include "platform/system/boot_drive.h"
#include "tests/setup/crafted_profile.h"
#include "tests/setup/program_run.h"
#include "tests/support/temp_folder.h"

namespace quarvel::testing {
namespace {

using engine::DefinitionSet;

constexpr const char* kProfile = "C:\\OS2\\QUARVEL.INI";

class SetupReadBackTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  ProgramResult Run(const std::vector<std::string>& arguments) {
    return RunProgram(QVSETUP_PATH, arguments, dir_);
  }
  quarvel::testing::TempFolder folder_;
  const std::string dir_ = folder_.str();
};

// What a set means to the hook: for each bound key its function, or its session's name and
// flags (slot numbers may differ); the ring's names and flags; the three settings.
using Meaning = std::tuple<std::map<int, std::tuple<int, std::string, int, int>>,
                           std::vector<std::string>, int, int, std::uint32_t, std::uint32_t,
                           std::uint32_t>;

Meaning MeaningOf(const DefinitionSet& set) {
  std::map<int, std::tuple<int, std::string, int, int>> keys;
  for (int key = 0; key < engine::kKeyCount; ++key) {
    const engine::BindingCode code = set.defs[static_cast<std::size_t>(key)];
    if (code == engine::NOTHING) continue;
    if (engine::IsSessionBinding(code)) {
      const auto slot = static_cast<std::size_t>(engine::SessionSlotOf(code));
      keys[key] = {-1, NameOf(set.sessname[slot]), set.exacflag[slot + 1], set.sessflag[slot + 1]};
    } else {
      keys[key] = {code, "", 0, 0};
    }
  }
  std::vector<std::string> ring;
  for (const engine::NameField& name : set.togname) ring.push_back(NameOf(name));
  return {keys, ring, set.exacflag[0], set.sessflag[0], set.skipflag, set.loopflag, set.skiphide};
}

TEST_F(SetupReadBackTest, SavedDisplayListingRecreatesTheDefinitions) {
  CraftedProfile original;
  DefinitionSet& set = original.set;
  set.defs[0] = engine::TOGBACK;
  set.exacflag[0] = 1;
  set.sessflag[0] = 1;
  set.defs[21] = engine::SHUTDOWN;
  // Slot 0 is named but unused: the listing does not show it, so numbers shift on reading.
  SetName(set.sessname[0], "UNUSED");
  set.defs[43] = 13;
  SetName(set.sessname[1], "MAIL - INBOX");
  set.exacflag[2] = 1;
  set.defs[204] = 14;
  SetName(set.sessname[2], "TAB\tAND 100% \x1b");
  set.sessflag[3] = 1;
  set.defs[445] = 14;  // a second key on the same session
  set.defs[87] = 15;
  SetName(set.sessname[3], "/SLASH -DASH");
  SetName(set.togname[0], "FIRST ONE");
  SetName(set.togname[1], "SECOND\x01");
  // Names of 83 control characters list as the longest lines: 287 and 266 characters.
  set.defs[100] = 16;
  set.exacflag[5] = 1;
  set.sessflag[5] = 1;
  SetName(set.sessname[4], std::string(83, '\x02'));
  SetName(set.togname[2], std::string(83, '\x1f'));
  set.skipflag = 1;
  set.loopflag = 0;
  set.skiphide = 0;
  WriteCraftedProfile(kProfile, original);

  const ProgramResult listing = Run({"/Display"});
  ASSERT_EQ(listing.exitCode, 255) << listing.out;
  std::ofstream(dir_ + "/listing.txt") << listing.out;

  std::remove(platform::MapDrivePath(kProfile)->c_str());
  const ProgramResult readBack = Run({"@listing.txt", "/Quiet"});
  ASSERT_EQ(readBack.exitCode, 0) << readBack.out;
  EXPECT_EQ(readBack.out, "");

  const DefinitionSet recreated = ReadStoredProfile(kProfile).set;
  EXPECT_EQ(MeaningOf(recreated), MeaningOf(original.set));
  EXPECT_EQ(Run({"/Display"}).out, listing.out) << "the listing of the copy is the same";
}

TEST_F(SetupReadBackTest, TheHookReadsWhatQvsetupWrites) {
  const ProgramResult result = Run({"F1", "NOTEPAD"});
  ASSERT_EQ(result.exitCode, 0) << result.out;

  DefinitionSet set = engine::BuiltInDefinitions();
  EXPECT_EQ(engine::ReadDefinitionProfile(set, 0), 0) << "all items present";
  EXPECT_EQ(set.defs[204], 12);
  EXPECT_EQ(NameOf(set.sessname[0]), "NOTEPAD");
  EXPECT_EQ(set.defs[engine::kShowMainKeyIndex], engine::HOTVIEW);
  EXPECT_EQ(set.loopflag, 1u);
  EXPECT_EQ(set.skiphide, 1u);
}

}  // namespace
}  // namespace quarvel::testing
