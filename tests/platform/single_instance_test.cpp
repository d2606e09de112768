// The single-copy channel: a second copy wakes the first, a stale socket left by a crashed
// copy blocks nothing, another user cannot wake it, a first copy that does not answer does
// not hold the second one up, and an unsafe or shared folder is not used.
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "platform/system/single_instance.h"
#include "tests/support/temp_folder.h"

using quarvel::platform::ChannelFolder;
using quarvel::platform::DisplayKey;
using quarvel::platform::SingleInstance;
using Role = SingleInstance::Role;

namespace {

// Runs `body` in a child process and answers its exit code, or -1 when it had not ended
// after `limit` (it is then killed): a claim that hangs must fail the test, not stall it.
int ExitCodeWithin(std::chrono::milliseconds limit, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child == 0) _exit(body());
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (::waitpid(child, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Connects to `path` without waiting until the listener's queue refuses more; returns the
// open connections, which keep the queue full while they stay open.
std::vector<int> FillBacklog(const std::string& path) {
  std::vector<int> fds;
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, path.c_str());
  for (int i = 0; i < 4096; ++i) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      ::close(fd);
      break;
    }
    fds.push_back(fd);
  }
  return fds;
}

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

// A start by the session finds the running copy and leaves it alone: no wake-up.
TEST_F(SingleInstanceTest, ASecondCopyThatMustNotWakeTheFirstLeavesItAlone) {
  SingleInstance first(":5");
  ASSERT_EQ(first.Claim(), Role::kFirst) << first.Problem();
  SingleInstance quiet(":5");
  EXPECT_EQ(quiet.Claim(false), Role::kRunning);
  EXPECT_EQ(first.AcceptWakeUps(), 0);
  SingleInstance alone(":7");
  EXPECT_EQ(alone.Claim(false), Role::kFirst) << "nothing runs on :7";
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

TEST_F(SingleInstanceTest, AFirstCopyThatDoesNotAnswerEndsTheSecondWithinItsLimit) {
  SingleInstance first(":5");
  ASSERT_EQ(first.Claim(), Role::kFirst) << first.Problem();
  // A stopped first copy: it never accepts, and its queue is full.
  const std::vector<int> queued = FillBacklog(first.SocketPath());
  ASSERT_FALSE(queued.empty());
  const int code = ExitCodeWithin(std::chrono::seconds(6), [] {
    SingleInstance second(":5");
    return second.Claim() == Role::kUnanswered ? 0 : 1;
  });
  for (int fd : queued) ::close(fd);
  EXPECT_EQ(code, 0) << (code == -1 ? "the second copy was still waiting after 6 s"
                                    : "the second copy did not report an unanswered first copy");
}

// When the lock file cannot be opened there is no telling whether a copy runs: the claim
// must not let a copy run unchecked, or two would run. The refusal names the file.
TEST_F(SingleInstanceTest, ALockFileThatCannotBeOpenedNeverLetsTwoCopiesRun) {
  const std::string lock = folder_ + "/HOTKEYSEM-:5.lock";
  const struct {
    const char* what;
    std::function<void()> spoil;
    bool rootOpensIt;  // root opens a file of mode 000 all the same
  } cases[] = {
      {"a symbolic link", [&] { std::filesystem::create_symlink(folder_ + "/elsewhere", lock); }, false},
      {"mode 000", [&] { ::close(::open(lock.c_str(), O_CREAT | O_RDWR, 0000)); }, true},
      {"a folder in its place", [&] { std::filesystem::create_directory(lock); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(lock);
    c.spoil();
    SingleInstance first(":5");
    SingleInstance second(":5");
    const Role roles[] = {first.Claim(), second.Claim()};
    int running = 0;
    for (const Role role : roles) running += role == Role::kFirst || role == Role::kAlone ? 1 : 0;
    EXPECT_LE(running, 1) << "two copies would run";
    if (c.rootOpensIt && ::geteuid() == 0) continue;
    EXPECT_EQ(roles[0], Role::kRefused);
    EXPECT_NE(first.Problem().find(lock), std::string::npos) << first.Problem();
  }
  std::filesystem::remove_all(lock);
}

class ChannelFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home_.c_str(), 1);
  }
  quarvel::testing::TempFolder temp_;
  const std::string home_ = temp_.str();
};

TEST_F(ChannelFolderTest, WithoutARuntimeFolderAClosedFolderInTheHomeIsUsed) {
  std::string problem;
  const std::string chosen = ChannelFolder(&problem);
  ASSERT_FALSE(chosen.empty()) << problem;
  EXPECT_EQ(chosen.compare(0, home_.size() + 1, home_ + "/"), 0) << chosen;
  struct stat info {};
  ASSERT_EQ(::lstat(chosen.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(ChannelFolderTest, AnOpenRuntimeFolderIsNotUsed) {
  quarvel::testing::TempFolder runtime;
  ::chmod(runtime.str().c_str(), 0777);
  ::setenv("XDG_RUNTIME_DIR", runtime.str().c_str(), 1);
  std::string problem;
  const std::string chosen = ChannelFolder(&problem);
  EXPECT_NE(chosen, runtime.str());
  EXPECT_EQ(chosen.compare(0, home_.size() + 1, home_ + "/"), 0) << chosen << problem;
}

TEST_F(ChannelFolderTest, AnUnsafeFolderOnTheWayIsRefused) {
  const std::string chosen = ChannelFolder(nullptr);
  // The cases below remove the folder's parent: it must lie inside the test's own home.
  ASSERT_EQ(chosen.compare(0, home_.size() + 1, home_ + "/"), 0) << chosen;
  ASSERT_NE(std::filesystem::path(chosen).parent_path(), std::filesystem::path(home_));
  const std::string outside = home_ + "/elsewhere";
  ASSERT_EQ(::mkdir(outside.c_str(), 0700), 0);
  const struct {
    const char* what;
    std::function<void()> spoil;
  } cases[] = {
      {"open to others", [&] { ::chmod(chosen.c_str(), 0755); }},
      {"a symbolic link",
       [&] {
         std::filesystem::remove_all(chosen);
         std::filesystem::create_directory_symlink(outside, chosen);
       }},
      {"a parent open to others",
       [&] { ::chmod(std::filesystem::path(chosen).parent_path().c_str(), 0777); }},
  };
  for (const auto& c : cases) {
    std::filesystem::remove_all(std::filesystem::path(chosen).parent_path());
    ASSERT_EQ(ChannelFolder(nullptr), chosen) << "made afresh";
    c.spoil();
    std::string problem;
    EXPECT_EQ(ChannelFolder(&problem), "") << c.what;
    EXPECT_FALSE(problem.empty()) << c.what;
    ::chmod(std::filesystem::path(chosen).parent_path().c_str(), 0700);
  }
}

// Another local user plants /tmp/quarvel-<uid>, where an earlier version looked when
// XDG_RUNTIME_DIR was unset. Run in a mount namespace of its own, over a private /tmp, so
// that no other program on the machine sees the planted folder.
TEST(ChannelFolderPlanted, APlantedFolderInTmpDoesNotDefeatTheCheck) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root for a private /tmp";
  const int code = ExitCodeWithin(std::chrono::seconds(20), [] {
    if (::unshare(CLONE_NEWNS) != 0) return 77;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return 77;
    if (::mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0) return 77;
    const std::string planted = "/tmp/quarvel-" + std::to_string(::geteuid());
    if (::mkdir(planted.c_str(), 0777) != 0 || ::chmod(planted.c_str(), 0777) != 0 ||
        ::chown(planted.c_str(), 65534, 65534) != 0) {
      return 3;
    }
    const std::string home = "/tmp/home";
    if (::mkdir(home.c_str(), 0700) != 0) return 4;
    ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("HOME", home.c_str(), 1);
    SingleInstance first(":5");
    if (first.Claim() != Role::kFirst) return 5;
    SingleInstance second(":5");
    if (second.Claim() != Role::kWoken) return 6;
    return first.AcceptWakeUps() == 1 ? 0 : 7;
  });
  if (code == 77) GTEST_SKIP() << "no private mount namespace here";
  EXPECT_EQ(code, 0) << "5: the first copy ran without the check; 6: so did the second";
}
