// The printer device: the bytes the print command receives, and when a job fails.
// Every command here is a recorder or a shell one-liner; nothing reaches a real printer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/profile/profile.h"
#include "platform/system/printer/printer_device.h"
#include "tests/support/temp_folder.h"

namespace quarvel::platform {
namespace {

class Printer : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_CONFIG_HOME", home_.str().c_str(), 1); }

  std::string Output() const {
    std::stringstream text;
    text << std::ifstream(home_.path() / "printed").rdbuf();
    return text.str();
  }
  std::string OutputPath() const { return (home_.path() / "printed").string(); }

  void Configure(const Alternatives& commands) {
    const pm::HINI profile = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
    ASSERT_NE(profile, 0u);
    const std::string block = FormatCommands(commands);
    ASSERT_TRUE(PrfWriteProfileData(profile, "Platform", kPrinterCommandKey, block.data(),
                                    static_cast<pm::ULONG>(block.size())));
    ASSERT_TRUE(PrfCloseProfile(profile));
  }

  static bool Print(PrinterJob& job, const std::string& bytes) {
    job.Write(bytes.data(), bytes.size());
    return job.Close();
  }

  quarvel::testing::TempFolder home_;
};

TEST_F(Printer, TheConfiguredCommandReceivesExactlyTheBytesWritten) {
  Configure({{"/bin/sh", "-c", "cat > \"$1\"", "printer", OutputPath()}});
  PrinterJob job;
  ASSERT_TRUE(job.Open()) << job.error();
  job.Write("F1                    Next toggle session", 41);
  job.Write("\r\n", 2);
  job.Write("", 0);
  job.Write("x\r\n", 3);
  EXPECT_TRUE(job.Close()) << job.error();
  EXPECT_EQ(Output(), "F1                    Next toggle session\r\nx\r\n");
}

TEST_F(Printer, AnAlternativeThatCannotStartGivesWayToTheNext) {
  Configure({{(home_.path() / "no-such-printer").string()},
             {"/bin/sh", "-c", "cat > \"$1\"", "printer", OutputPath()}});
  PrinterJob job;
  ASSERT_TRUE(job.Open()) << job.error();
  EXPECT_TRUE(Print(job, "line\r\n")) << job.error();
  EXPECT_EQ(Output(), "line\r\n");
}

TEST_F(Printer, FailuresReportTheCommandsFirstErrorLine) {
  const struct {
    const char* what;
    Command command;
    bool opens;
    std::string error;
  } cases[] = {
      {"cannot start", {"/nonexistent/lp"}, false, "/nonexistent/lp: No such file or directory"},
      {"no default printer",
       {"/bin/sh", "-c", "cat >/dev/null; printf '\\n  \\nlp: Error - no default destination available.\\nmore\\n' >&2; exit 1"},
       true, "lp: Error - no default destination available."},
      {"silent failure", {"/bin/sh", "-c", "cat >/dev/null; exit 3"}, true, "/bin/sh ended with status 3"},
      {"ended by a signal", {"/bin/sh", "-c", "kill -KILL $$"}, true, "/bin/sh was ended by signal 9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Configure({c.command});
    PrinterJob job;
    const bool opened = job.Open();
    EXPECT_EQ(opened, c.opens);
    if (opened) {
      EXPECT_FALSE(Print(job, "text\r\n"));
    }
    EXPECT_EQ(job.error(), c.error);
  }
}

TEST_F(Printer, ACommandThatStopsReadingFailsWithoutEndingThisProgram) {
  // The command reads 10 bytes and quits; writing the rest must neither raise SIGPIPE
  // nor count as printed.
  Configure({{"/bin/sh", "-c", "head -c 10 >/dev/null; echo 'printer: out of paper' >&2; exit 2"}});
  PrinterJob job;
  ASSERT_TRUE(job.Open());
  EXPECT_FALSE(Print(job, std::string(4 << 20, 'x')));
  EXPECT_EQ(job.error(), "printer: out of paper");
}

TEST_F(Printer, AChattyCommandNeverDeadlocksAgainstALargeText) {
  // It fills its error pipe before it reads anything: the job must keep draining it
  // while it waits to write.
  Configure({{"/bin/sh", "-c", "head -c 300000 /dev/zero | tr '\\0' e >&2; cat > \"$1\"", "printer",
              OutputPath()}});
  PrinterJob job;
  ASSERT_TRUE(job.Open());
  const std::string text(2 << 20, 'y');
  EXPECT_TRUE(Print(job, text)) << job.error();
  EXPECT_EQ(Output().size(), text.size());
}

// The job is over when the command has ended: a child it left behind holding its error
// output is not waited for, and the command's own exit decides.
TEST_F(Printer, TheCommandsExitDecidesEvenWhenAChildStillHoldsItsErrors) {
  const std::string pidFile = (home_.path() / "child.pid").string();
  const struct {
    int status;
    bool printed;
    std::string error;
  } cases[] = {{0, true, ""}, {3, false, "/bin/sh ended with status 3"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    Configure({{"/bin/sh", "-c",
                "cat >/dev/null; sleep 60 & echo $! > \"$1\"; exit " + std::to_string(c.status),
                "printer", pidFile}});
    PrinterJob job;
    ASSERT_TRUE(job.Open());
    EXPECT_EQ(Print(job, "text\r\n"), c.printed);
    EXPECT_EQ(job.error(), c.error);
    pid_t child = 0;
    std::ifstream(pidFile) >> child;
    ASSERT_GT(child, 0);
    EXPECT_EQ(::kill(child, 0), 0) << "the job ended while the child still held the error pipe";
    ::kill(child, SIGKILL);
  }
}

// A setting that is there but names no command is an error of its own: no other command
// (such as lp) prints in its place.
TEST_F(Printer, AMalformedSettingIsAnErrorAndNothingElsePrints) {
  const std::string marker = (home_.path() / "lp-ran").string();
  const std::filesystem::path bin = home_.path() / "bin";
  std::filesystem::create_directories(bin);
  std::ofstream(bin / "lp") << "#!/bin/sh\ncat >/dev/null; touch " << marker << "\n";
  std::filesystem::permissions(bin / "lp", std::filesystem::perms::owner_all);
  const std::string path = bin.string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : "");
  ::setenv("PATH", path.c_str(), 1);
  const struct {
    const char* what;
    std::string block;
    std::string error;
  } cases[] = {
      {"only separators", std::string(3, '\0'),
       "PrinterCommand in the Platform settings names no command"},
      {"empty", std::string(), "PrinterCommand in the Platform settings names no command"},
      {"too long", std::string(70000, 'x'),
       "PrinterCommand in the Platform settings is longer than 65536 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const pm::HINI profile = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
    ASSERT_NE(profile, 0u);
    ASSERT_TRUE(PrfWriteProfileData(profile, "Platform", kPrinterCommandKey, c.block.data(),
                                    static_cast<pm::ULONG>(c.block.size())));
    ASSERT_TRUE(PrfCloseProfile(profile));
    PrinterJob job;
    EXPECT_FALSE(job.Open());
    EXPECT_EQ(job.error(), c.error);
    EXPECT_FALSE(std::filesystem::exists(marker)) << "lp printed instead";
  }
  PrinterJob fallback;
  ::unsetenv("XDG_CONFIG_HOME");  // no setting at all: lp it is
  ::setenv("XDG_CONFIG_HOME", (home_.path() / "none").c_str(), 1);
  ASSERT_TRUE(fallback.Open()) << fallback.error();
  EXPECT_TRUE(Print(fallback, "x")) << fallback.error();
  EXPECT_TRUE(std::filesystem::exists(marker));
}

// A command that never ends is stopped when the job is cancelled, from another thread.
TEST_F(Printer, CancellingStopsAHungCommand) {
  Configure({{"/bin/sh", "-c", "exec sleep 60"}});
  PrinterJob job;
  ASSERT_TRUE(job.Open());
  bool printed = true;
  std::thread printing([&] { printed = Print(job, "text\r\n"); });
  job.Cancel();
  printing.join();
  EXPECT_FALSE(printed);
  EXPECT_EQ(job.error(), "printing was stopped");
}

TEST_F(Printer, WithoutASettingTheJobGoesToLp) {
  EXPECT_EQ(ConfiguredCommands(kPrinterCommandKey, DefaultPrinterCommands()), (Alternatives{{"lp"}}));
}

}  // namespace
}  // namespace quarvel::platform
