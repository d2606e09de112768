// The printer device: the bytes the print command receives, and when a job fails.
// Every command here is a recorder or a shell one-liner; nothing reaches a real printer.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>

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

TEST_F(Printer, WithoutASettingTheJobGoesToLp) {
  EXPECT_EQ(ConfiguredCommands(kPrinterCommandKey, DefaultPrinterCommands()), (Alternatives{{"lp"}}));
}

}  // namespace
}  // namespace quarvel::platform
