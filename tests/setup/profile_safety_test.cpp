// qvsetup where the profile, its folder or the output misbehave: what it stores, what it
// refuses, and what its exit code says.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "hook/engine/definition_profile.h"
#include "platform/profile/profile_lock.h"
#include "platform/system/boot_drive.h"
#include "tests/setup/crafted_profile.h"
#include "tests/setup/program_run.h"
#include "tests/support/file_bytes.h"
#include "tests/support/temp_folder.h"

namespace quarvel::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProfile = "C:\\OS2\\QUARVEL.INI";

class SetupProfileSafety : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", (dir_ + "/config").c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  ProgramResult Run(const std::vector<std::string>& arguments, const std::string& output = "") {
    return RunProgram(QVSETUP_PATH, arguments, dir_, output);
  }
  std::string ProfileFile() const { return platform::MapDrivePath(kProfile).value(); }

  quarvel::testing::TempFolder folder_;
  const std::string dir_ = folder_.str();
};

TEST_F(SetupProfileSafety, AnOutputThatCannotBeWrittenDoesNotHideTheWrite) {
  const ProgramResult result = Run({"/Skip"}, "/dev/full");
  EXPECT_EQ(result.exitCode, 0) << "the profile was written";
  EXPECT_EQ(ReadStoredProfile(kProfile).set.skipflag, 1u);
  EXPECT_NE(result.err.find("qvsetup: cannot write the output"), std::string::npos) << result.err;

  const ProgramResult listing = Run({"/Display"}, "/dev/full");
  EXPECT_EQ(listing.exitCode, 255) << "nothing written";
  EXPECT_NE(listing.err.find("qvsetup: cannot write the output"), std::string::npos);
}

// Each run binds another toggle place; a run that read without the lock and wrote all
// items back would throw away the places the others bound in between.
TEST_F(SetupProfileSafety, ConcurrentRunsKeepEveryBinding) {
  constexpr int kRuns = 20;
  ASSERT_EQ(Run({"/Skip", "/Quiet"}).exitCode, 0);
  std::vector<std::thread> runs;
  std::vector<int> codes(kRuns, -1);
  for (int run = 0; run < kRuns; ++run) {
    runs.emplace_back([&, run] {
      const std::string place = (run < 9 ? "toggle0" : "toggle") + std::to_string(run + 1);
      codes[static_cast<std::size_t>(run)] =
          Run({place, "NAME" + std::to_string(run), "/Q"}).exitCode;
    });
  }
  for (std::thread& run : runs) run.join();
  const StoredProfile stored = ReadStoredProfile(kProfile);
  for (int run = 0; run < kRuns; ++run) {
    EXPECT_EQ(codes[static_cast<std::size_t>(run)], 0);
    EXPECT_EQ(NameOf(stored.set.togname[static_cast<std::size_t>(run)]),
              "NAME" + std::to_string(run))
        << "the binding of run " << run << " was lost";
  }
  EXPECT_EQ(stored.set.skipflag, 1u);
}

// Shell completion runs the listings at every Tab: a run that only lists (or has no work)
// leaves the home folder as it was, without even the profile's folder.
TEST_F(SetupProfileSafety, ARunThatWritesNothingCreatesNothing) {
  const std::string home = dir_ + "/home";
  fs::create_directory(home);
  const char* realHome = std::getenv("HOME");
  const std::string savedHome = realHome == nullptr ? "" : realHome;
  ::setenv("HOME", home.c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
  const std::vector<std::vector<std::string>> runs = {
      {"/Words"}, {"/Keys"}, {"/Display"}, {"/Display", "/Words", "/Keys", "/Quiet"}, {"F1"}, {}};
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(arguments.empty() ? "(no arguments)" : arguments.front());
    const ProgramResult result = RunProgram(QVSETUP_PATH, arguments, home);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_FALSE(result.out.empty());
    EXPECT_TRUE(fs::is_empty(home)) << fs::directory_iterator(home)->path();
  }
  // A run that writes makes what it needs.
  EXPECT_EQ(RunProgram(QVSETUP_PATH, {"/Skip"}, home).exitCode, 0);
  EXPECT_TRUE(fs::is_regular_file(ProfileFile()));
  ::setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(SetupProfileSafety, AReadOnlyProfileIsRefusedAndNamedByItsRealPath) {
  WriteCraftedProfile(kProfile, CraftedProfile{});
  fs::permissions(ProfileFile(),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = FileBytes(ProfileFile());

  const ProgramResult result = Run({"/Skip"});
  EXPECT_EQ(result.out,
            "* INI file is at level 220. (NEWEST is 220)\n"
            "* Skip minimized is now ON.\n"
            "Error: cannot write the profile C:\\OS2\\QUARVEL.INI (" +
                ProfileFile() + ")\n");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(FileBytes(ProfileFile()), before);
  EXPECT_EQ(fs::status(ProfileFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SetupProfileSafety, AFolderIsNoTextFile) {
  WriteCraftedProfile(kProfile, CraftedProfile{});
  const std::string before = FileBytes(ProfileFile());
  fs::create_directory(dir_ + "/folder");
  std::ofstream(dir_ + "/main.txt") << "@folder\nF1 HOTVIEW\n";

  ProgramResult result = Run({"@folder", "/Skip"});
  EXPECT_EQ(result.out, "Error: cannot open text file folder\n");
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(FileBytes(ProfileFile()), before);

  result = Run({"@main.txt"});
  EXPECT_EQ(result.out,
            "* INI file is at level 220. (NEWEST is 220)\n"
            "Error: cannot open text file folder\n"
            "* Assigning function HOTVIEW to key F1.\n");
  EXPECT_EQ(result.exitCode, 0) << "an imbed that cannot be opened is skipped";
}

// A profile with lines that cannot be read: any run that would write refuses and leaves the
// file as it is; a listing still runs and says so.
TEST_F(SetupProfileSafety, ADamagedProfileIsNeverWrittenOver) {
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    const char* damagedItem;  // its value gets a bad hex digit
    bool listsOnly;           // the damage is noted, not refused
  };
  const std::string refusal =
      "Error: the profile was left as it is. Correct that line, or move the file away to start "
      "again from the built-in definitions.\n";
  const std::string listing =
      "* What could be read is listed; no change can be stored until the file is mended.\n"
      "* Key Definitions:\n"
      "  Ctrl+Shift+0                     HOTVIEW ** Show the Quarvel window\n"
      "/Skip- *minimized is OFF.\n/Loop+ *through all is ON.\n/Hidden+ *session bypass is ON.\n";
  const std::vector<Case> cases = {
      {"a setting change", {"/One"}, "defs", false},
      {"an assignment", {"F2", "MINALL"}, "defs", false},
      {"a text file", {"@lines.txt"}, "togname", false},
      {"an assignment with a listing", {"F2", "MINALL", "/Display"}, "togname", false},
      {"a listing alone", {"/Display"}, "defs", true},
  };
  std::ofstream(dir_ + "/lines.txt") << "F2 MINALL\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(ProfileFile());  // the last case's damaged file
    CraftedProfile crafted;
    SetName(crafted.set.togname[0], "EDITOR");
    crafted.set.loopflag = 0;
    WriteCraftedProfile(kProfile, crafted);
    std::string text = FileBytes(ProfileFile());
    const std::size_t value = text.find(std::string(c.damagedItem) + " = x'");
    ASSERT_NE(value, std::string::npos) << text;
    text[value + std::string(c.damagedItem).size() + 5] = 'g';
    std::ofstream(ProfileFile(), std::ios::trunc) << text;
    const auto line = std::count(text.begin(), text.begin() + static_cast<long>(value), '\n') + 1;

    const ProgramResult result = Run(c.arguments);
    const std::string report = "the profile C:\\OS2\\QUARVEL.INI (" + ProfileFile() +
                               ") is damaged: line " + std::to_string(line) +
                               ": bad hex digit \"g\" for key \"" + c.damagedItem +
                               "\" in [HotKey]\n";
    EXPECT_EQ(result.out,
              c.listsOnly ? "* Warning: " + report + listing : "Error: " + report + refusal);
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(FileBytes(ProfileFile()), text) << "the damaged profile was written over";
    EXPECT_FALSE(fs::exists(ProfileFile() + ".bad"));
  }
}

// Another user may write to a folder open to others and plant a link there, so that the
// profile's writes land in a file of his choice: such a link is not followed. A link in a
// folder of the user's own (a dotfile manager's) still is.
TEST_F(SetupProfileSafety, ALinkInAFolderOthersMayWriteIsNotFollowed) {
  const struct {
    const char* what;
    fs::perms folderMode;
    bool victimExists;  // else the link leads to a file still to be made
    bool followed;
  } cases[] = {
      {"a folder open to all, as /tmp", fs::perms::all | fs::perms::sticky_bit, true, false},
      {"the same, to a file still to be made", fs::perms::all | fs::perms::sticky_bit, false, false},
      {"a folder its group may write", fs::perms::owner_all | fs::perms::group_all, true, false},
      {"a folder of the user's own", fs::perms::owner_all, false, true},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_ + "/shared-" + std::to_string(++n);
    const std::string victim = dir_ + "/victim-" + std::to_string(n);
    fs::create_directory(folder);
    if (c.victimExists) std::ofstream(victim) << "ssh-ed25519 AAAA user@host\n";
    fs::create_symlink(victim, folder + "/QUARVEL.INI");
    fs::permissions(folder, c.folderMode);
    const std::string before = c.victimExists ? FileBytes(victim) : "";

    const ProgramResult result = Run({"/F" + folder + "/QUARVEL.INI", "F2", "MINALL", "/Q"});
    fs::permissions(folder, fs::perms::owner_all);
    if (c.followed) {
      EXPECT_EQ(result.exitCode, 0) << result.out;
      EXPECT_TRUE(fs::is_symlink(folder + "/QUARVEL.INI"));
      EXPECT_NE(FileBytes(victim).find("[HotKey]"), std::string::npos) << "the link's target is the profile";
      continue;
    }
    EXPECT_EQ(result.exitCode, 255);
    EXPECT_EQ(result.out, "Error: the profile " + folder + "/QUARVEL.INI cannot be used: " + folder +
                              "/QUARVEL.INI is a symbolic link in " + folder +
                              ", a folder that other users may write to; it is not followed\n");
    EXPECT_EQ(fs::exists(victim), c.victimExists) << "the planted link was followed";
    if (c.victimExists) {
      EXPECT_EQ(FileBytes(victim), before) << "the planted link was followed";
    }
  }
}

// A changing run waits for another program that holds the profile's lock: it says so on
// standard error after a second, and goes on once the other has finished.
TEST_F(SetupProfileSafety, AChangingRunWaitsForAnotherProgramAndSaysSo) {
  std::atomic<bool> release{false};
  std::atomic<bool> holding{false};
  std::thread holder([&] {
    const platform::ProfileLock lock(kProfile);
    holding = true;
    for (int i = 0; i < 150 && !release; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  });
  while (!holding) std::this_thread::yield();
  const ProgramResult result = Run({"F2", "MINALL", "/Q"});
  release = true;
  holder.join();
  EXPECT_EQ(result.exitCode, 0) << result.out;
  EXPECT_EQ(result.err, "qvsetup: waiting for another program that is changing the profile " +
                            std::string(kProfile) + " (" + ProfileFile() + ")\n");
  EXPECT_EQ(ReadStoredProfile(kProfile).set.defs[engine::KeyIndexOf(0x3C00)], engine::MINALL);
}

// One that never finishes (a stopped qvsetup holding the lock) is given up after 30 s.
TEST_F(SetupProfileSafety, AChangingRunGivesUpOnAnotherProgramAfterThirtySeconds) {
  WriteCraftedProfile(kProfile, CraftedProfile{});
  const std::string before = FileBytes(ProfileFile());
  const platform::ProfileLock lock(kProfile);
  const ProgramResult result = Run({"F2", "MINALL"});
  EXPECT_EQ(result.exitCode, 255);
  EXPECT_EQ(result.out, "Error: another program has been changing the profile " +
                            std::string(kProfile) + " (" + ProfileFile() +
                            ") for 30 seconds; it was left as it is. Try again when that program "
                            "has ended.\n");
  EXPECT_NE(result.err.find("waiting for another program"), std::string::npos) << result.err;
  EXPECT_EQ(FileBytes(ProfileFile()), before);
}

}  // namespace
}  // namespace quarvel::testing
