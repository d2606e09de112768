// A definition profile with lines that cannot be read: the resident program says so, and
// keeps the original, before anything it does can write over it.
#include <filesystem>
#include <fstream>
#include <string>

#include "hook/engine/definition_profile.h"
#include "hook/engine/qvhook.h"
#include "platform/system/boot_drive.h"
#include "tests/resident/resident_fixture.h"
#include "tests/support/file_bytes.h"

namespace quarvel::resident::testing {
namespace {

using quarvel::testing::FileBytes;

TEST_F(ResidentTest, ADamagedProfileIsShownAndKeptBeforeAnythingCanWriteOverIt) {
  const struct {
    std::vector<const char*> args;
    bool damaged;
  } cases[] = {
      {{}, true},
      {{"d"}, true},  // not read, but the key definition dialog may still save over it
      {{}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args) + (c.damaged ? " damaged" : " sound"));
    TearDown();
    SetUp();
    ASSERT_EQ(wpro(), 0);
    const std::string file = platform::MapDrivePath(engine::DefinitionProfilePath()).value();
    std::string text = FileBytes(file);
    if (c.damaged) {
      const std::size_t value = text.find("defs = x'");
      ASSERT_NE(value, std::string::npos);
      text[value + 9] = 'g';
      std::ofstream(file, std::ios::trunc) << text;
    }

    ASSERT_TRUE(Start(c.args));
    const auto boxes = platform::win::testing::MessageBoxes();
    if (!c.damaged) {
      EXPECT_TRUE(boxes.empty());
      EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
      continue;
    }
    // Shown during the start, so before the key definition dialog can open.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text,
              "The definition profile " + file +
                  " could not be read whole: line 2: bad hex digit \"g\" for key \"defs\" in "
                  "[HotKey].\n\nIts original is kept as " +
                  file +
                  ".bad. Quarvel uses what it could read; saving the key definitions writes "
                  "over the damaged lines.");
    EXPECT_EQ(boxes[0].style, pm::MB_OK | pm::MB_WARNING);
    EXPECT_EQ(FileBytes(file + ".bad"), text) << "the original is kept at once";
    EXPECT_EQ(FileBytes(file), text) << "nothing wrote over the damaged file";
  }
}

}  // namespace
}  // namespace quarvel::resident::testing
