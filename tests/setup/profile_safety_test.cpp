// qvsetup where the profile, its folder or the output misbehave: what it stores, what it
// refuses, and what its exit code says.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hook/engine/definition_profile.h"
#include "platform/system/boot_drive.h"
#include "tests/setup/crafted_profile.h"
#include "tests/setup/program_run.h"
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

}  // namespace
}  // namespace quarvel::testing
