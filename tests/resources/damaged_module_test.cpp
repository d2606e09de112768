// A resource module damaged on disk (cut short, emptied, overwritten in part) is refused
// with the usual load failure, never a crash inside the loader; and a module whose table
// answers pointers outside itself loads no text from them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/system/modules.h"
#include "platform/system/modules_testing.h"
#include "tests/support/temp_folder.h"

namespace quarvel::platform {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<char>;

Bytes ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Random bytes over a quarter of the file, starting at `start` (a fraction of its size).
std::function<void(Bytes&)> Scramble(double start, unsigned seed) {
  return [start, seed](Bytes& bytes) {
    std::mt19937 random(seed);
    const auto from = static_cast<std::size_t>(static_cast<double>(bytes.size()) * start);
    const std::size_t to = std::min(bytes.size(), from + bytes.size() / 4);
    for (std::size_t i = from; i < to; ++i) bytes[i] = static_cast<char>(random());
  };
}

// What loading the module in a child process gave: 0 refused with the module's name,
// 1 loaded, 2 refused without the name, 128 + n killed by signal n.
int LoadInChild(const std::string& folder, const char* name) {
  const pid_t child = ::fork();
  if (child == 0) {
    testing::SetModuleSearchFolders({folder});
    pm::HMODULE module = 0;
    char failName[32] = {};
    if (DosLoadModule(failName, sizeof failName, name, &module) == NO_ERROR) {
      char text[256];
      WinLoadString(0, module, 1, sizeof text, text);  // and use it
      _exit(1);
    }
    _exit(std::strcmp(failName, name) == 0 ? 0 : 2);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(DamagedModule, IsRefusedWithTheLoadFailureNeverACrash) {
  const fs::path original = fs::path(QVRESTEST_FOLDER) / "libqvrestest.so";
  const Bytes intact = ReadAll(original);
  ASSERT_GT(intact.size(), 16384u);
  const struct {
    const char* damage;
    std::function<void(Bytes&)> apply;
  } cases[] = {
      {"cut to 4 KiB", [](Bytes& b) { b.resize(4096); }},
      {"cut to half", [](Bytes& b) { b.resize(b.size() / 2); }},
      {"cut by one byte", [](Bytes& b) { b.pop_back(); }},
      {"emptied", [](Bytes& b) { b.clear(); }},
      {"scrambled from the start", Scramble(0.0, 1)},
      {"scrambled after the headers", Scramble(0.02, 2)},
      {"scrambled in the middle", Scramble(0.4, 3)},
      {"scrambled at the end", Scramble(0.75, 4)},
      {"one byte of the code changed", [](Bytes& b) { b[0x1000] = static_cast<char>(b[0x1000] ^ 1); }},
  };
  quarvel::testing::TempFolder folder;
  for (const auto& c : cases) {
    Bytes damaged = intact;
    c.apply(damaged);
    WriteAll(folder.path() / "libqvrestest.so", damaged);
    EXPECT_EQ(LoadInChild(folder.str(), "QVRESTEST"), 0) << c.damage;
  }
  WriteAll(folder.path() / "libqvrestest.so", intact);
  EXPECT_EQ(LoadInChild(folder.str(), "QVRESTEST"), 1) << "the intact module loads";
}

TEST(DamagedModule, AnswersOutsideTheModuleLoadNothing) {
  testing::SetModuleSearchFolders({QVRESTEST_FOLDER});
  pm::HMODULE module = 0;
  char failName[32];
  ASSERT_EQ(DosLoadModule(failName, sizeof failName, "QVWILD", &module), NO_ERROR);
  // 1: a pointer into the program's own memory; 2: a size that runs past the module's end;
  // 3: a text without its NUL; 4: a sound text, which loads.
  const struct {
    pm::ULONG id;
    const char* text;
  } cases[] = {{1, ""}, {2, ""}, {3, ""}, {4, "sound"}};
  for (const auto& c : cases) {
    char buffer[64] = "#";
    WinLoadString(0, module, c.id, sizeof buffer, buffer);
    EXPECT_STREQ(buffer, c.text) << "string " << c.id;
    pm::ULONG size = 99;
    const bool found = DosGetResource(module, 1, c.id, &size) != nullptr;
    EXPECT_EQ(found, c.text[0] != '\0') << "resource " << c.id;
    EXPECT_EQ(size, std::strlen(c.text)) << "resource " << c.id;
  }
  DosFreeModule(module);
  testing::ResetModuleSearchFolders();
}

}  // namespace
}  // namespace quarvel::platform
