/*
 * Checks how the engine's definitions travel between memory and the profile: rpro loads them into
 * Defs() and wpro saves them from there. To test reading, a test builds a DefinitionSet, cuts it
 * into raw blocks with BlocksOf, stores them with WriteBlocks, calls rpro and looks at Defs(). To
 * test writing, it calls wpro and fetches the raw blocks with ReadBlocks, so neither direction is
 * judged only by its counterpart. Further tests cover bindings stored in older formats, the
 * fallback to the system profiles, and saves that fail or must wait for another program's lock.
 */
#include "hook/engine/definition_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "hook/engine/engine_state.h"
#include "platform/profile/profile_lock.h"

#include "hook/engine/qvhook.h"
#include "platform/profile/profile.h"
#include "tests/engine/engine_fixture.h"

namespace quarvel::testing {
namespace {

using engine::BindingCode;
using engine::DefinitionSet;
namespace item = engine::item;

// ReadBlocks asks for exactly these items, so a new item has to be added here and in BlocksOf or
// the comparisons will not see it.
const char* const kItems[] = {item::kDefs,     item::kSessname, item::kSessflag,
                              item::kExacflag, item::kTogname,  item::kSkipflag,
                              item::kLoopflag, item::kSkiphide, item::kInilevel};

using Blocks = std::map<std::string, std::string>;

// The nine blocks of a definition set, keyed by item name.
Blocks BlocksOf(const DefinitionSet& set, std::uint32_t level) {
  // The reference keeps an array an array, so sizeof gives the size of the whole block and not of
  // a pointer.
  const auto bytes = [](const auto& member) {
    return std::string(reinterpret_cast<const char*>(&member), sizeof member);
  };
  // The format level is not a member of DefinitionSet. It is passed in separately and stored as a
  // four-byte block.
  return {{item::kDefs, bytes(set.defs)},         {item::kSessname, bytes(set.sessname)},
          {item::kSessflag, bytes(set.sessflag)}, {item::kExacflag, bytes(set.exacflag)},
          {item::kTogname, bytes(set.togname)},   {item::kSkipflag, bytes(set.skipflag)},
          {item::kLoopflag, bytes(set.loopflag)}, {item::kSkiphide, bytes(set.skiphide)},
          {item::kInilevel, bytes(level)}};
}

// Writes only the items it is given and leaves others in the file alone, so a test that wants an
// item missing must start without the file. A failed ASSERT leaves this function but not the
// calling test.
void WriteBlocks(const std::string& path, const Blocks& blocks) {
  const pm::HINI hini = platform::PrfOpenProfile(0, path.c_str());
  ASSERT_NE(hini, 0u) << path;
  for (const auto& [key, value] : blocks) {
    ASSERT_TRUE(platform::PrfWriteProfileData(hini, engine::kProfileApp, key.c_str(), value.data(),
                                              static_cast<pm::ULONG>(value.size())));
  }
  ASSERT_TRUE(platform::PrfCloseProfile(hini));
}

// An item that is not in the profile gets no entry in the result, which keeps a missing item apart
// from an empty one.
Blocks ReadBlocks(const std::string& path) {
  Blocks blocks;
  const pm::HINI hini = platform::PrfOpenProfile(0, path.c_str());
  EXPECT_NE(hini, 0u);
  for (const char* key : kItems) {
    std::string value(8192, '\0');
    // The length goes in as the room in the buffer and comes back as the number of bytes read; the
    // resize then drops the unused zeros.
    pm::ULONG length = static_cast<pm::ULONG>(value.size());
    if (platform::PrfQueryProfileData(hini, engine::kProfileApp, key, value.data(), &length)) {
      value.resize(length);
      blocks[key] = value;
    }
  }
  platform::PrfCloseProfile(hini);
  return blocks;
}

// A definition set with something other than zero in every member.
DefinitionSet Sample() {
  DefinitionSet set = engine::BuiltInDefinitions();
  // Codes run from 0 to 43, all of them valid, so the range check in rpro leaves the set as it is.
  for (int i = 0; i < engine::kKeyCount; ++i) set.defs[i] = static_cast<BindingCode>(i % 44);
  SetName(set.sessname[0], "Editor");
  // 83 letters and the NUL fill the 84-byte field exactly, the longest name that can be stored.
  SetName(set.sessname[31], std::string(83, 'S'));
  set.sessname[3][70] = 'x';  // bytes after the NUL travel with the block
  set.sessname[4][83] = 'y';  // even in the field's last byte
  set.togname[5][83] = 'z';
  SetName(set.togname[0], "ALPHA");
  SetName(set.togname[31], "Omega");
  for (int i = 0; i < engine::kFlagEntries; ++i) {
    set.sessflag[i] = static_cast<std::uint16_t>(i & 1);
    // Each entry gets a value of its own that is not a plain 0 or 1, so a shifted index or a value
    // reduced to a yes or no would show.
    set.exacflag[i] = static_cast<std::uint16_t>(0x100 + i);
  }
  set.skipflag = 7;
  set.loopflag = 0;
  set.skiphide = 0xFFFFFFFF;
  return set;
}

TEST(Conversions, OldFormatsMapOntoTodaysCodes) {
  // The expected values are for two steps in a row: the stored code through ConvertBefore212, then
  // that result through ConvertBefore220.
  struct Case {
    BindingCode stored, after212, after220;
  };
  // Before 2.1.2 the code sits in the high byte and the low byte is ignored: 0x24FF gives 0x24,
  // which is 36, then 37 and then 43. High bytes 0 to 6 keep their number in the first step, and
  // the listed ones from 7 up move by one.
  const Case cases[] = {
      {0x0000, 0, 0},   {0x0100, 1, 1},   {0x0200, 2, 4},  {0x0300, 3, 2},  {0x0400, 4, 3},
      {0x0500, 5, 7},   {0x0600, 6, 12},  {0x0700, 8, 14}, {0x24FF, 37, 43}, {0x2500, 38, 44},
      {0xFF00, 256, 262}, {0x000C, 0, 0},
  };
  for (const Case& c : cases) {
    const BindingCode a = engine::ConvertBefore212(c.stored);
    EXPECT_EQ(a, c.after212) << std::hex << c.stored;
    EXPECT_EQ(engine::ConvertBefore220(a), c.after220) << std::hex << c.stored;
  }
  // Format 2.1.2 codes alone.
  const std::pair<BindingCode, BindingCode> level212[] = {{2, 4}, {3, 2}, {4, 3}, {5, 7},
                                                          {6, 12}, {37, 43}, {38, 44}};
  // These codes start at the second step, as they do for a profile of level 212, where the first
  // step must not run.
  for (auto [before, after] : level212) EXPECT_EQ(engine::ConvertBefore220(before), after);
  // Entries near the top of 16 bits stay invalid instead of wrapping round to functions.
  for (unsigned stored = 0xFFF0; stored <= 0xFFFF; ++stored) {
    EXPECT_GT(engine::ConvertBefore220(static_cast<BindingCode>(stored)), engine::kLastValidBinding)
        << std::hex << stored;
  }
  // No pre-2.1.2 high byte ends as session slot 1 (code 13).
  for (unsigned high = 0; high < 256; ++high) {
    EXPECT_NE(engine::ConvertBefore220(engine::ConvertBefore212(static_cast<BindingCode>(high << 8))), 13);
  }
}

TEST(ProfilePath, IsOnTheBootDrive) {
  EXPECT_EQ(engine::DefinitionProfilePath(), "C:\\OS2\\QUARVEL.INI");
}

class DefinitionProfile : public EngineTest {
 protected:
  // This is the name with a drive letter that the profile calls take. ProfileFile() is used where
  // the tests reach the file through the host's file system.
  std::string Path() const { return engine::DefinitionProfilePath(); }
  std::string SystemPath() const { return (ConfigPath() / "system" / "OS2SYS.INI").string(); }
};

TEST_F(DefinitionProfile, WrittenProfileReadsBackByteForByte) {
  const DefinitionSet sample = Sample();
  Defs() = sample;
  ASSERT_EQ(wpro(), 0);
  // The blocks are read without rpro, which pins the stored layout itself: nine items, raw bytes,
  // and level 220.
  EXPECT_EQ(ReadBlocks(Path()), BlocksOf(sample, 220));

  // The engine is set back first, so the comparison below holds only if rpro really brings every
  // member back from the file.
  Defs() = engine::BuiltInDefinitions();
  EXPECT_EQ(rpro(), 0);
  EXPECT_EQ(std::memcmp(&Defs(), &sample, sizeof sample), 0) << "a second read changes nothing";
  struct stat info {};
  ASSERT_EQ(stat(ProfileFile().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(DefinitionProfile, NoProfileKeepsTheBuiltInContentAndAsksForSetUp) {
  EXPECT_EQ(rpro(), 1);
  const DefinitionSet builtIn = engine::BuiltInDefinitions();
  EXPECT_EQ(std::memcmp(&Defs(), &builtIn, sizeof builtIn), 0);
  EXPECT_EQ(Defs().defs[339], engine::HOTVIEW);
  EXPECT_TRUE(std::filesystem::exists(ProfileFile())) << "opening creates the file";
}

// Which items are present decides the result, and whether old levels are converted.
TEST_F(DefinitionProfile, MissingItemsSetTheResultAndStopConversion) {
  struct Case {
    const char* missing;
    int result;
    bool converted;
  };
  // An item missing from defs through skipflag stops the conversion, while a missing loopflag,
  // skiphide or level does not. Unconverted, 0x0700 is 1792, far above the last valid code 43, and
  // is clamped to 0; converted, it becomes 14.
  const Case cases[] = {
      {nullptr, 0, true},          {item::kDefs, 1, false},     {item::kSessname, 1, false},
      {item::kSessflag, 1, false}, {item::kExacflag, 1, false}, {item::kTogname, 1, false},
      {item::kSkipflag, 1, false}, {item::kLoopflag, 1, true},  {item::kSkiphide, 1, true},
      {item::kInilevel, 0, true},
  };
  for (const Case& c : cases) {
    const std::string label = c.missing ? c.missing : "nothing";
    // WriteBlocks does not remove items, so the file of the previous case would supply the one
    // that should be missing.
    std::filesystem::remove(ProfileFile());
    DefinitionSet stored = Sample();
    stored.defs.fill(0);
    stored.defs[5] = 0x0700;  // level 0: slot 2 (code 14) once converted
    stored.defs[6] = 50;      // out of range whatever the level
    Blocks blocks = BlocksOf(stored, 0);
    if (c.missing != nullptr) blocks.erase(c.missing);
    // The level is left out in every case, the first included, and that one still returns 0: a
    // missing level means level 0 and is not counted as a missing item.
    blocks.erase(item::kInilevel);  // level 0 throughout
    WriteBlocks(Path(), blocks);

    engine::ResetEngine();
    // Differs from the stored value 0xFFFFFFFF, so a value left alone can be told from one that
    // was read.
    Defs().skiphide = 1234;
    // When defs is the missing item this value stays in memory. It would turn into 14 if the
    // conversion ran all the same, so the expected 0 shows that it did not.
    Defs().defs[5] = 0x0700;
    EXPECT_EQ(rpro(), c.result) << label;
    EXPECT_EQ(Defs().defs[5], c.converted ? 14 : 0) << label << ": converted then clamped";
    EXPECT_EQ(Defs().defs[6], 0) << label << ": clamped in every case";
    // This compares addresses, not text, which works because the table holds this very constant.
    if (c.missing == item::kSkiphide) {
      EXPECT_EQ(Defs().skiphide, 1234u) << "left as it was";
    }
  }
}

TEST_F(DefinitionProfile, LevelDecidesTheConversions) {
  struct Case {
    std::uint32_t level;
    std::vector<BindingCode> stored, read;
  };
  // Level 220 is taken as stored, levels 212 to 219 go through the second conversion only, and
  // lower levels through both. The range check comes last: at level 219 code 38 becomes 44 and
  // then 0. The 0xFFFB at level 215 would become the valid code 1 if the addition wrapped.
  const Case cases[] = {
      {220, {43, 44, 12, 2}, {43, 0, 12, 2}},
      {212, {2, 3, 4, 5, 6, 37}, {4, 2, 3, 7, 12, 43}},
      {219, {2, 38}, {4, 0}},
      {215, {0xFFFA, 0xFFFB, 0xFFFF, 5}, {0, 0, 0, 7}},
      {211, {0x0700, 0x000C}, {14, 0}},
      {0, {0x0700, 0x000C, 0x0200}, {14, 0, 4}},
  };
  for (const Case& c : cases) {
    DefinitionSet stored = engine::BuiltInDefinitions();
    // Entries behind the short list stay zero and are not checked.
    stored.defs.fill(0);
    std::copy(c.stored.begin(), c.stored.end(), stored.defs.begin());
    WriteBlocks(Path(), BlocksOf(stored, c.level));
    ASSERT_EQ(rpro(), 0);
    for (std::size_t i = 0; i < c.read.size(); ++i) {
      EXPECT_EQ(Defs().defs[i], c.read[i]) << "level " << c.level << " entry " << i;
    }
    // The level in the file is still the old one after rpro, so the conversion happens in memory
    // and runs again at the next read until the set is saved.
    EXPECT_EQ(ReadBlocks(Path())[item::kInilevel], BlocksOf(stored, c.level)[item::kInilevel])
        << "reading keeps the stored level";
  }
}

TEST_F(DefinitionProfile, DefsFallBackToTheSystemProfiles) {
  DefinitionSet stored = Sample();
  Blocks user = BlocksOf(stored, 220);
  // Every item but defs stays in the user profile, so the only reason to look elsewhere is defs.
  user.erase(item::kDefs);
  WriteBlocks(Path(), user);

  DefinitionSet system = engine::BuiltInDefinitions();
  system.defs.fill(0);
  system.defs[10] = engine::LOCKUP;
  // The system profile gets defs and nothing else, which leaves the remaining items missing there
  // and makes rpro return 1.
  WriteBlocks(SystemPath(), {{item::kDefs, BlocksOf(system, 220)[item::kDefs]}});
  ASSERT_TRUE(std::filesystem::exists(SystemPath()));

  // Once defs came from the system-wide profiles, the other items are read there too,
  // where they are missing.
  EXPECT_EQ(rpro(), 1);
  EXPECT_EQ(Defs().defs[10], engine::LOCKUP);
  // The user profile does hold "Editor" for this slot, so an empty name shows that rpro did not go
  // back to it.
  EXPECT_EQ(NameOf(Defs().sessname[0]), "") << "sessname was not read from the user profile";
}

TEST_F(DefinitionProfile, StoredNameWithoutItsNulIsCutToTheField) {
  DefinitionSet stored = Sample();
  // All 84 bytes are filled, so the stored block has no NUL in this field. After reading, the last
  // byte must be the NUL, which leaves 83 letters.
  stored.sessname[31].fill('N');
  stored.togname[31].fill('T');
  WriteBlocks(Path(), BlocksOf(stored, 220));
  ASSERT_EQ(rpro(), 0);
  EXPECT_EQ(NameOf(Defs().sessname[31]), std::string(83, 'N'));
  EXPECT_EQ(NameOf(Defs().togname[31]), std::string(83, 'T'));
}

TEST_F(DefinitionProfile, UnopenableProfileIsReadFromTheSystemProfilesAndNotWritten) {
  const DefinitionSet sample = Sample();
  WriteBlocks(SystemPath(), BlocksOf(sample, 220));
  // A folder where the profile file should be: it can be neither opened nor replaced.
  std::filesystem::create_directories(ProfileFile());

  EXPECT_EQ(rpro(), 0);
  // Every member comes from the system profile here, which is why the result is 0 even though the
  // user profile cannot be opened.
  EXPECT_EQ(std::memcmp(&Defs(), &sample, sizeof sample), 0);
  EXPECT_EQ(wpro(), 1) << "the failed write is reported";
}

TEST_F(DefinitionProfile, AReadOnlyProfileIsNotWrittenAndTheFailureIsReported) {
  // The first save creates the file, so there is something to protect and to compare with.
  ASSERT_EQ(wpro(), 0);
  const Blocks before = ReadBlocks(Path());
  // Only the file is read-only; its folder stays writable. Putting a new file in its place would
  // therefore still succeed, and the test expects the file's mode alone to stop the save.
  std::filesystem::permissions(ProfileFile(), std::filesystem::perms::owner_read |
                                                  std::filesystem::perms::group_read);
  Defs().defs[0] = engine::LOCKUP;
  EXPECT_EQ(wpro(), 1);
  EXPECT_EQ(ReadBlocks(Path()), before);
  // The mode must be unchanged as well, which rules out a save that lifted the protection or
  // swapped in a new file.
  EXPECT_EQ(std::filesystem::status(ProfileFile()).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
}

TEST_F(DefinitionProfile, WriteIntoAReadOnlyFolderIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::filesystem::create_directories(ProfileFile().parent_path());
  ASSERT_EQ(wpro(), 0);
  // Without write permission on the folder no file can be created or renamed in it, though the
  // profile itself stays readable.
  ASSERT_EQ(chmod(ProfileFile().parent_path().c_str(), 0500), 0);
  Defs().defs[0] = engine::LOCKUP;
  EXPECT_EQ(wpro(), 1);
  // Write permission comes back before the last check, so the folder is usable again whatever that
  // check finds.
  chmod(ProfileFile().parent_path().c_str(), 0700);
  EXPECT_EQ(ReadBlocks(Path())[item::kDefs], BlocksOf(engine::BuiltInDefinitions(), 220)[item::kDefs])
      << "the old profile is intact";
}

// While another program holds the profile's lock, wpro waits for it without the engine
// lock (a key press never waits behind the file), and gives up after its limit instead of
// waiting for ever.
TEST_F(DefinitionProfile, WproWaitsForTheProfileLockWithoutTheEngineLockAndGivesUp) {
  std::atomic<bool> holding{false};
  std::atomic<bool> release{false};
  std::thread holder([&] {
    const platform::ProfileLock lock(Path().c_str());
    holding = true;
    // Holds the lock for at least 4 seconds (400 steps of 10 ms) unless released sooner, so the
    // test ends even if wpro has no limit. That limit must be shorter than this, or the lock comes
    // free and the save may go through.
    for (int i = 0; i < 400 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  while (!holding) std::this_thread::yield();
  std::atomic<bool> saving{true};
  // Starts at a value other than the 0 and 1 wpro is expected to return.
  std::atomic<int> result{-1};
  std::atomic<bool> heldWhenDone{false};
  // Started only once the holder has reported that it has the lock, so wpro cannot get in first.
  std::thread saver([&] {
    result = wpro();
    heldWhenDone = !release;
    saving = false;
  });
  int probes = 0;
  int locked = 0;
  while (saving) {
    // The attempt must come from a thread other than the saver's: the mutex is recursive, and its
    // owner would always get it again. try_to_lock keeps the probe from waiting.
    std::unique_lock<std::recursive_mutex> engineLock(engine::EngineLock(), std::try_to_lock);
    ++probes;
    if (engineLock.owns_lock()) ++locked;
    // Gives the lock back before the sleep, so the probe does not hold up the saver.
    engineLock = {};
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // Set before the joins, or joining the holder would wait for the rest of its 400 steps.
  release = true;
  saver.join();
  holder.join();
  EXPECT_EQ(result, 1) << "nothing is written while another program changes the profile";
  EXPECT_TRUE(heldWhenDone) << "wpro waited until the other program let go";
  EXPECT_GT(probes, 0);
  // Each probe must have got the engine lock; one failure is enough to fail the test.
  EXPECT_EQ(locked, probes) << "the engine lock was held while the profile was waited for";
}

}  // namespace
}  // namespace quarvel::testing
