// Commands of the platform settings: how they are stored, which one runs, and that the
// caller never waits for them. Every command here is a recorder script.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/system/commands/command_line.h"
#include "platform/system/commands/command_runner.h"
#include "platform/system/commands/session_commands.h"
#include "platform/profile/profile.h"

namespace quarvel::platform {
namespace {

namespace fs = std::filesystem;

// Each NUL ends an argument, and one more NUL ends the command, so "a\0-x\0\0b\0" reads as {a, -x}
// and then {b}. Extra NULs between commands add no empty alternative.
TEST(CommandLine, StoredBlocksSplitIntoAlternatives) {
  using namespace std::string_literals;
  const struct {
    const char* what;
    // A std::string made with the s suffix, because a plain C string would stop at the first NUL
    // and "prog\0arg" would arrive as "prog".
    std::string block;
    Alternatives expected;
  } cases[] = {
      {"one command", "loginctl\0lock-session\0"s, {{"loginctl", "lock-session"}}},
      {"alternatives", "a\0-x\0\0b\0"s, {{"a", "-x"}, {"b"}}},
      {"no final NUL", "prog\0arg"s, {{"prog", "arg"}}},
      {"spaces stay inside one argument", "/bin/my locker\0a b\0"s, {{"/bin/my locker", "a b"}}},
      {"empty commands dropped", "\0\0a\0\0\0"s, {{"a"}}},
      {"nothing", ""s, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ParseCommands(c.block), c.expected);
    // Starts from the parsed value, not from the block: blocks with and without a final NUL parse
    // alike, so the original bytes need not come back.
    EXPECT_EQ(ParseCommands(FormatCommands(c.expected)), c.expected) << "round trip";
  }
}

class SessionCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qv-commands-" + std::to_string(getpid()));
    fs::create_directories(dir_);
    setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A script that writes its arguments, one per line, to `record` and exits with `status`.
  std::string Recorder(const std::string& name, int status) {
    // The redirection is set up before printf runs, so the .out file can exist while still empty.
    // The exit status comes after the recording, so a failing command leaves its record too.
    const fs::path script = dir_ / name;
    std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (dir_ / (name + ".out")).string()
                          << "\"\nexit " << status << "\n";
    chmod(script.c_str(), 0755);
    return script.string();
  }
  // Polls because the command runs on after the caller is back. After about 5 s (500 times 10 ms)
  // without a file it returns an empty string, so the comparison fails instead of hanging.
  std::string Recorded(const std::string& name) {
    const fs::path out = dir_ / (name + ".out");
    for (int i = 0; i < 500 && !fs::exists(out); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the script finish writing
    std::stringstream text;
    text << std::ifstream(out).rdbuf();
    return text.str();
  }
  void Configure(const char* key, const Alternatives& commands) {
    const pm::HINI profile = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
    ASSERT_NE(profile, 0u);
    const std::string block = FormatCommands(commands);
    // The size is passed explicitly since the block holds NULs between its arguments.
    ASSERT_TRUE(PrfWriteProfileData(profile, "Platform", key, block.data(),
                                    static_cast<pm::ULONG>(block.size())));
    ASSERT_TRUE(PrfCloseProfile(profile));
  }

  fs::path dir_;
};

TEST_F(SessionCommands, LockRunsTheConfiguredCommandWithItsArgumentsAsGiven) {
  // A shell would run the substitution and split at the semicolon; here each argument must come
  // out as one line of its own.
  Configure(kLockCommandKey, {{Recorder("lock", 0), "a b", "$(touch pwned)", ";"}});
  CommandSystemLock lock;
  EXPECT_TRUE(lock.LockupSystem(0));
  EXPECT_EQ(Recorded("lock"), "a b\n$(touch pwned)\n;\n");
  EXPECT_FALSE(fs::exists("pwned")) << "no shell saw the arguments";
}

TEST_F(SessionCommands, AFailingOrMissingCommandFallsBackToTheNext) {
  Configure(kShutdownCommandKey, {{(dir_ / "missing").string()}, {Recorder("fails", 3), "first"},
                                  {Recorder("works", 0), "second"}});
  ShutdownSystem();
  // Waits for the last alternative first: once it has run, the failing one before it has already
  // left its record.
  EXPECT_EQ(Recorded("works"), "second\n");
  EXPECT_EQ(Recorded("fails"), "first\n");
}

TEST_F(SessionCommands, TheCallerDoesNotWaitForTheCommand) {
  // The command cannot finish before the caller is back: it waits for a gate that the
  // test opens only after LockupSystem has returned. A blocking call would hang here.
  const fs::path gate = dir_ / "gate";
  const fs::path script = dir_ / "gated";
  std::ofstream(script) << "#!/bin/sh\nwhile [ ! -e '" << gate.string()
                        << "' ]; do sleep 0.01; done\necho passed > '" << (dir_ / "gated.out").string()
                        << "'\n";
  chmod(script.c_str(), 0755);
  Configure(kLockCommandKey, {{script.string()}});
  // The temporary lock object is gone at the end of this statement, while the script still waits
  // at the gate, so the command must outlive it.
  EXPECT_TRUE(CommandSystemLock().LockupSystem(0));
  EXPECT_FALSE(fs::exists(dir_ / "gated.out"));
  // Creating the file is enough, as the script tests only that it exists.
  std::ofstream(gate) << "";
  EXPECT_EQ(Recorded("gated"), "passed\n");
}

TEST_F(SessionCommands, WithoutASettingTheDefaultsApply) {
  EXPECT_EQ(ConfiguredCommands(kLockCommandKey, DefaultLockCommands()), DefaultLockCommands());
  // Alternatives are tried from the front, so this is the default tried first; the back is the
  // last resort.
  EXPECT_EQ(DefaultLockCommands().front(), (Command{"loginctl", "lock-session"}));
  EXPECT_EQ(DefaultShutdownCommands().back(), (Command{"systemctl", "poweroff"}));
}

}  // namespace
}  // namespace quarvel::platform
