// The single-copy channel: a second copy wakes the first, a stale socket left by a crashed
// copy blocks nothing, another user cannot wake it, and an unsafe folder is not used.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/system/single_instance.h"
#include "tests/support/temp_folder.h"

using quarvel::platform::ChannelFolder;
using quarvel::platform::DisplayKey;
using quarvel::platform::SingleInstance;
using Role = SingleInstance::Role;

namespace {

class SingleInstanceTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1); }
  quarvel::testing::TempFolder temp_;
  const std::string folder_ = temp_.str();
};

}  // namespace

TEST(DisplayKey, NamesTheSameDisplayAlike) {
  const struct {
    const char* display;
    const char* key;
  } cases[] = {{":0", ":0"}, {":0.0", ":0"}, {"unix:0", ":0"}, {"unix:0.1", ":0"},
               {"localhost:10.0", "localhost:10"}, {"", ":0"}, {"/tmp/x/org:0", "_tmp_x_org:0"}};
  for (const auto& c : cases) EXPECT_EQ(DisplayKey(c.display), c.key) << c.display;
}

TEST_F(SingleInstanceTest, SecondCopyWakesTheFirstOnce) {
  SingleInstance first(":5");
  ASSERT_EQ(first.Claim(), Role::kFirst) << first.Problem();
  SingleInstance second(":5.0");
  EXPECT_EQ(second.Claim(), Role::kWoken);
  EXPECT_EQ(first.AcceptWakeUps(), 1);
  EXPECT_EQ(first.AcceptWakeUps(), 0);

  SingleInstance otherDisplay(":6");
  EXPECT_EQ(otherDisplay.Claim(), Role::kFirst) << "each display has its own copy";
}

TEST_F(SingleInstanceTest, StaleSocketFromACrashedCopyDoesNotBlock) {
  const std::string socketPath = folder_ + "/HOTKEYSEM-:5.sock";
  {
    // What a killed copy leaves: a bound socket file nobody listens on, and the lock file.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ::close(::open((folder_ + "/HOTKEYSEM-:5.lock").c_str(), O_CREAT | O_RDWR, 0600));
  }
  SingleInstance next(":5");
  ASSERT_EQ(next.Claim(), Role::kFirst) << next.Problem();
  SingleInstance second(":5");
  EXPECT_EQ(second.Claim(), Role::kWoken) << "the new socket answers";
}

TEST_F(SingleInstanceTest, TheEndOfTheFirstCopyFreesTheDisplay) {
  {
    SingleInstance first(":5");
    ASSERT_EQ(first.Claim(), Role::kFirst);
  }
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/HOTKEYSEM-:5.sock")) << "nothing left listening";
  SingleInstance next(":5");
  EXPECT_EQ(next.Claim(), Role::kFirst);
}

TEST_F(SingleInstanceTest, AnotherUserCannotWakeIt) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  SingleInstance first(":5");
  ASSERT_EQ(first.Claim(), Role::kFirst);
  // Open the way on purpose, so that only the peer check stands between.
  ::chmod(folder_.c_str(), 0755);
  ::chmod(first.SocketPath().c_str(), 0777);
  const pid_t child = ::fork();
  if (child == 0) {
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) _exit(2);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, first.SocketPath().c_str());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) _exit(3);
    const char byte = 'w';
    _exit(::write(fd, &byte, 1) == 1 ? 0 : 4);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(WEXITSTATUS(status), 0) << "the foreign client did connect";
  EXPECT_EQ(first.AcceptWakeUps(), 0);
}

TEST_F(SingleInstanceTest, AnOpenRuntimeFolderIsNotUsed) {
  ::chmod(folder_.c_str(), 0777);
  std::string problem;
  const std::string chosen = ChannelFolder(&problem);
  EXPECT_NE(chosen, folder_);
  EXPECT_EQ(chosen, "/tmp/quarvel-" + std::to_string(::geteuid())) << problem;
}
