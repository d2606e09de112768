// Loading modules by name and strings from them, on a small module built for the test.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/system/modules.h"
#include "platform/system/modules_testing.h"

namespace quarvel::platform {
namespace {

class ModuleLoadingTest : public ::testing::Test {
 protected:
  void TearDown() override { testing::ResetModuleSearchFolders(); }
};

TEST_F(ModuleLoadingTest, StringsAreCutOnACharacterBoundaryAndAlwaysEnded) {
  testing::SetModuleSearchFolders({QVRESTEST_FOLDER});
  pm::HMODULE module = 0;
  char failName[32];
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, "QVRESTEST", &module), NO_ERROR);

  struct CutCase {
    pm::ULONG id;
    pm::LONG bufferSize;
    const char* text;
  };
  const CutCase cases[] = {
      {1, 64, "abc"},  {1, 4, "abc"},   {1, 3, "ab"},    {1, 1, ""},
      {2, 4, "a\xc3\xa9"},  {2, 3, "a"},  // é is two bytes: never half of it
      {3, 4, "a"},     {3, 5, "a\xe2\x82\xac"},  // € is three
      {4, 4, ""},      {4, 6, "\xf0\x9f\x98\x80x"},  // an emoji is four
      {99, 64, ""},    // no such string
  };
  for (const CutCase& c : cases) {
    char buffer[65];  // one byte more than any case's buffer, to see that it stays
    std::memset(buffer, '#', sizeof buffer);
    const pm::LONG length = WinLoadString(0, module, c.id, c.bufferSize, buffer);
    EXPECT_STREQ(buffer, c.text) << "string " << c.id << " into " << c.bufferSize;
    EXPECT_EQ(length, static_cast<pm::LONG>(std::strlen(c.text)));
    EXPECT_EQ(buffer[c.bufferSize], '#') << "nothing written past the buffer";
  }
  char untouched = '#';
  EXPECT_EQ(WinLoadString(0, module, 1, 0, &untouched), 0);
  EXPECT_EQ(untouched, '#');
  EXPECT_EQ(DosFreeModule(module), NO_ERROR);
  EXPECT_EQ(DosFreeModule(module), ERROR_INVALID_HANDLE);
  char buffer[8];
  EXPECT_EQ(WinLoadString(0, module, 1, sizeof buffer, buffer), 0) << "a freed handle loads nothing";
}

TEST_F(ModuleLoadingTest, AFailedLoadNamesTheModuleAndNeverSearchesTheCurrentFolder) {
  // A copy of the module in the current folder, which a relative search would find.
  char folder[] = "/tmp/qvmodules-XXXXXX";
  ASSERT_NE(::mkdtemp(folder), nullptr);
  const std::string copy = std::string(folder) + "/libqvrestest.so";
  ASSERT_EQ(std::system(("cp " QVRESTEST_FOLDER "/libqvrestest.so " + copy).c_str()), 0);
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
  ASSERT_EQ(::chdir(folder), 0);

  testing::SetModuleSearchFolders({".", ""});
  pm::HMODULE module = 0;
  char failName[6];
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, "QVRESTEST", &module), ERROR_FILE_NOT_FOUND);
  EXPECT_STREQ(failName, "QVRES") << "the name, cut to the buffer";
  testing::SetModuleSearchFolders({folder});
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, "../qvrestest", &module), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(DosLoadModule(failName, sizeof failName, "QVRESTEST", &module), NO_ERROR);
  DosFreeModule(module);

  ASSERT_EQ(::chdir(previous), 0);
  std::system((std::string("rm -rf ") + folder).c_str());
}

}  // namespace
}  // namespace quarvel::platform
