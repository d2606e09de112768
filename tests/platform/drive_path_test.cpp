// Drive-letter paths mapped onto the configuration folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "platform/system/boot_drive.h"
#include "tests/support/temp_folder.h"

namespace quarvel::platform {
namespace {

namespace fs = std::filesystem;

// Points XDG_CONFIG_HOME at a temporary folder, in which the root of the drive is the quarvel
// folder: C:\OS2\x.ini is expected at Root() + /OS2/x.ini. The variable belongs to the whole
// process and must be set before MapDrivePath is called.
class DrivePath : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_CONFIG_HOME", folder_.str().c_str(), 1); }
  void TearDown() override { ::unsetenv("XDG_CONFIG_HOME"); }
  std::string Root() const { return folder_.str() + "/quarvel"; }
  quarvel::testing::TempFolder folder_;
};

TEST_F(DrivePath, ParentComponentsCannotLeaveTheDrive) {
  // A whole .. component is refused wherever it stands, even where the result would stay on the
  // drive: c:/os2/../x.ini would be just C:\x.ini, and still maps to nothing.
  for (const char* path : {"C:\\..\\..\\x.ini", "C:\\OS2\\..\\..\\x.ini", "c:/os2/../x.ini",
                           "C:..\\x.ini", "C:\\OS2\\.."}) {
    EXPECT_EQ(MapDrivePath(path), std::nullopt) << path;
  }
  EXPECT_EQ(MapDrivePath("C:\\OS2\\a..b\\..c"), Root() + "/OS2/a..b/..c") << "not a component";
  EXPECT_EQ(MapDrivePath("/tmp/../x.ini"), "/tmp/../x.ini") << "a POSIX path is used as written";
}

TEST_F(DrivePath, NamesOnADriveIgnoreLetterCase) {
  fs::create_directories(Root() + "/OS2");
  std::ofstream(Root() + "/OS2/QUARVEL.INI") << "";
  struct Case {
    const char* path;
    std::string mapped;
  };
  // Each component is matched on its own: in C:\os2\New.ini the folder is found as OS2, while
  // New.ini finds no match.
  const Case cases[] = {
      {"C:\\OS2\\QUARVEL.INI", Root() + "/OS2/QUARVEL.INI"},
      {"c:\\os2\\quarvel.ini", Root() + "/OS2/QUARVEL.INI"},
      {"c:/Os2/QuArVeL.iNi", Root() + "/OS2/QUARVEL.INI"},
      {"C:\\os2\\New.ini", Root() + "/OS2/New.ini"},  // what does not exist keeps its case
      {"C:\\new\\FOLDER\\x.INI", Root() + "/new/FOLDER/x.INI"},
  };
  for (const Case& c : cases) EXPECT_EQ(MapDrivePath(c.path), c.mapped) << c.path;

  // Where several names differ only in case, the one written exactly wins.
  std::ofstream(Root() + "/OS2/quarvel.ini") << "";
  // Both names now match without regard to case, which needs a file system that keeps them as two
  // files.
  EXPECT_EQ(MapDrivePath("C:\\OS2\\quarvel.ini"), Root() + "/OS2/quarvel.ini");
  EXPECT_EQ(MapDrivePath("C:\\OS2\\QUARVEL.INI"), Root() + "/OS2/QUARVEL.INI");
}

}  // namespace
}  // namespace quarvel::platform
