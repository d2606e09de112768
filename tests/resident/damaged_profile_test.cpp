// A definition profile with lines that cannot be read: the resident program says so, and
// keeps the original, before anything it does can write over it.
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <csignal>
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

// A profile over the size limit (1 GiB, sparse) is not read, not copied and not written
// over; the notice says so.
TEST_F(ResidentTest, AHugeProfileIsNeitherCopiedNorWrittenOver) {
  const std::string file = platform::MapDrivePath(engine::DefinitionProfilePath()).value();
  ASSERT_TRUE(platform::CreateParentDirectories(file));
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  constexpr off_t kHuge = off_t{1} << 30;
  ASSERT_EQ(::ftruncate(fd, kHuge), 0);
  ::close(fd);

  ASSERT_TRUE(Start());
  const auto boxes = platform::win::testing::MessageBoxes();
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].text.find(file + " is too large to be read: file is larger than"),
            std::string::npos)
      << boxes[0].text;
  EXPECT_FALSE(std::filesystem::exists(file + ".bad"));
  EXPECT_EQ(wpro(), 1) << "saving must not write over it";
  EXPECT_EQ(std::filesystem::file_size(file), static_cast<std::uintmax_t>(kHuge));
}

// An end signal while the notice is open ends the start there: the program does not go on
// to the key definition dialog and the help of a first start.
TEST_F(ResidentTest, AnEndSignalWhileTheNoticeIsOpenEndsTheStart) {
  const std::string file = platform::MapDrivePath(engine::DefinitionProfilePath()).value();
  ASSERT_TRUE(platform::CreateParentDirectories(file));
  std::ofstream(file) << "[HotKey]\ndefs = x'0g'\n";
  platform::win::testing::SetMessageBoxObserver([] {
    std::raise(SIGTERM);
    // What the box's own loop would do while it is open.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  });
  const bool started = Start();
  platform::win::testing::SetMessageBoxObserver({});
  EXPECT_FALSE(started);
  ASSERT_FALSE(platform::win::testing::MessageBoxes().empty());
}

}  // namespace
}  // namespace quarvel::resident::testing
