// A text file that fails while it is being read: nothing the run did is stored.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system/boot_drive.h"
#include "setup/run_setup.h"
#include "tests/support/temp_folder.h"

namespace quarvel::setup {
namespace {

// A stream that hands out `text` and then fails as a disk that cannot be read would.
std::FILE* FailingStream(const char* text) {
  // Kept on the heap because the stream outlives this function; the close callback below frees it,
  // so closing the stream also releases its text.
  struct State {
    std::string text;
    std::size_t at = 0;
  };
  cookie_io_functions_t functions{};
  functions.read = [](void* cookie, char* buffer, std::size_t size) -> ssize_t {
    auto* state = static_cast<State*>(cookie);
    // The error comes on the read after the last byte, so all of `text` is handed out first. A
    // return of 0 would mean a normal end of file.
    if (state->at == state->text.size()) {
      errno = EIO;
      return -1;
    }
    // For broken.txt's 18 bytes, a read with a larger buffer gets 18 and the next one fails.
    const std::size_t n = std::min(size, state->text.size() - state->at);
    std::memcpy(buffer, state->text.data() + state->at, n);
    state->at += n;
    return static_cast<ssize_t>(n);
  };
  functions.close = [](void* cookie) {
    delete static_cast<State*>(cookie);
    return 0;
  };
  return ::fopencookie(new State{text}, "r", functions);
}

// "broken.txt" fails after its first line and a half; "good.txt" imbeds it.
std::FILE* OpenTestFile(const char* name) {
  if (std::strcmp(name, "broken.txt") == 0) return FailingStream("F1 HOTVIEW\nF2 LOCK");
  if (std::strcmp(name, "good.txt") == 0) {
    // Static because fmemopen reads straight from this buffer after the function has returned;
    // strlen keeps the closing NUL out of the stream.
    static char text[] = "F3 MINALL\n@broken.txt\nF4 LOCKUP\n";
    return ::fmemopen(text, std::strlen(text), "r");
  }
  return nullptr;
}

std::string FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TEST(TextFileReadError, LeavesTheProfileAsItIs) {
  quarvel::testing::TempFolder folder;
  ::setenv("XDG_CONFIG_HOME", folder.str().c_str(), 1);
  const std::string profile = platform::MapDrivePath("C:\\OS2\\QUARVEL.INI").value();
  // A first run stores a profile to compare with: FileBytes gives an empty string for a missing
  // file, so two missing files would look unchanged.
  const std::vector<const char*> skip = {"qvsetup", "/Skip", "/Quiet"};
  ASSERT_EQ(RunSetup(static_cast<int>(skip.size()), skip.data(), stdout), 0);
  const std::string before = FileBytes(profile);

  struct Case {
    const char* file;
    std::string out;
  };
  // Either way the error must name the file that failed, not the one that imbeds it.
  const Case cases[] = {
      {"@broken.txt", "Error: cannot read text file broken.txt\n"},
      {"@good.txt", "Error: cannot read text file broken.txt\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    // /One asks for one more change, which must not be stored either; /Quiet leaves the error as
    // the sole output.
    const std::vector<const char*> arguments = {"qvsetup", c.file, "/One", "/Quiet"};
    EXPECT_EQ(RunSetup(static_cast<int>(arguments.size()), arguments.data(), out, OpenTestFile), 255);
    // The stream was just written to, and C requires a reposition before it is read.
    std::rewind(out);
    char printed[512] = {};
    EXPECT_EQ(std::string(printed, std::fread(printed, 1, sizeof printed - 1, out)), c.out);
    std::fclose(out);
    EXPECT_EQ(FileBytes(profile), before) << "what the file did before it failed was stored";
  }
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace quarvel::setup
