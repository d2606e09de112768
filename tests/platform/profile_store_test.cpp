// The Prf* functions on real files in a temporary configuration folder.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile/profile.h"
#include "platform/profile/profile_format.h"
#include "platform/profile/profile_lock.h"
#include "platform/profile/profile_testing.h"

namespace quarvel::platform {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using pm::HINI;
using pm::ULONG;

// A missing or unreadable file gives the same empty string as an empty file, so a test that must
// tell them apart checks for existence as well, as the one for ".bad" copies does.
std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  // An output stream does not create folders, so the parents are made first; tests can then name a
  // file on a drive that has nothing in it yet.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What a folder holds: each entry's path below it, with the bytes of files and "<dir>" for
// folders. Two equal snapshots mean nothing was added, removed or changed.
std::map<std::string, std::string> Snapshot(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // Keying by relative path in a sorted map makes the comparison independent of the order in
    // which the folder is listed, which the standard library leaves open.
    entries[fs::relative(entry.path(), folder).string()] =
        entry.is_directory() ? "<dir>" : ReadBytes(entry.path().string());
  }
  return entries;
}

// The whole item, read as a caller would: size first, then the bytes.
std::optional<std::string> Query(HINI hini, const char* app, const char* key) {
  // A null buffer asks for the size alone. A missing item becomes nullopt, while an item of zero
  // bytes becomes "", so tests can tell the two apart.
  ULONG size = 0;
  if (PrfQueryProfileData(hini, app, key, nullptr, &size) == pm::kFalse) return std::nullopt;
  std::string value(size, '\0');
  // The length goes in as the capacity of the buffer and comes back as the number of bytes copied,
  // hence a second variable to compare with the size reported before.
  ULONG length = size;
  if (PrfQueryProfileData(hini, app, key, value.data(), &length) == pm::kFalse) {
    ADD_FAILURE() << "item vanished between two queries";
    return std::nullopt;
  }
  EXPECT_EQ(length, size);
  return value;
}

// The value goes over as pointer and length, so NULs inside it are kept and none is added: writing
// "v" stores one byte, whereas the line k = "v" in a file reads back as two, 'v' and NUL.
bool Write(HINI hini, const char* app, const char* key, const std::string& value) {
  return PrfWriteProfileData(hini, app, key, value.data(), static_cast<ULONG>(value.size())) !=
         pm::kFalse;
}

// Compares blocks without printing a megabyte when they differ.
void ExpectSameBlock(const std::optional<std::string>& actual, const std::string& expected) {
  // A failing ASSERT leaves only this helper, so a caller's loop goes on with its next block. The
  // sizes must match before the bytes are compared, because mismatch is given no end for the
  // expected range and would run past it.
  ASSERT_TRUE(actual.has_value()) << "item missing";
  ASSERT_EQ(actual->size(), expected.size());
  const auto [a, e] = std::mismatch(actual->begin(), actual->end(), expected.begin());
  EXPECT_TRUE(a == actual->end()) << "first difference at byte " << (a - actual->begin());
}

std::string Hex(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  // The unsigned type keeps bytes from 0x80 up from becoming negative indexes. The high half comes
  // first: '0' is 0x30 and gives "30".
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// The stderr line reporting `line` of `file`, or "" when there is none.
std::string ReportedLine(const std::string& err, const std::string& file, std::size_t line) {
  const std::string prefix = "quarvel: " + file + ":" + std::to_string(line) + ": ";
  const std::size_t start = err.find(prefix);
  if (start == std::string::npos) return "";
  // Without a closing newline, find returns npos; the count is then larger than what remains, and
  // substr stops at the end of the text.
  return err.substr(start, err.find('\n', start) - start);
}

// Counts newline characters, so a last line without one is not included.
std::size_t CountLines(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

// The environment is changed only here, while no other thread runs.
// NOLINTBEGIN(concurrency-mt-unsafe)
class ProfileStoreTest : public ::testing::Test {
 protected:
  // Gives the test a root folder of its own and points both places the store looks in below it:
  // drive C through XDG_CONFIG_HOME, and the system profile through the testing hook. A test must
  // not open a profile before this has run, or it would touch the real configuration.
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "quarvel-profile-XXXXXX").string();
    // mkdtemp replaces the X characters in place, so afterwards the pattern holds the name of the
    // folder it made.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The old value is kept as an optional so that TearDown can tell a variable that was unset
    // from one that was set but empty.
    if (const char* old = std::getenv("XDG_CONFIG_HOME")) savedConfigHome_ = old;
    setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
    // Only the path is set here; no system profile exists until a test writes one.
    testing::SetSystemProfilePath(SystemProfile());
  }

  // Undoes SetUp so that later tests in the same process see the environment as it was. The folder
  // is removed through the overload with an error code, so a failed removal does not throw out of
  // the teardown.
  void TearDown() override {
    testing::SetSystemProfilePath("");
    if (savedConfigHome_) {
      setenv("XDG_CONFIG_HOME", savedConfigHome_->c_str(), 1);
    } else {
      unsetenv("XDG_CONFIG_HOME");
    }
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  // The POSIX path of C:\<below>, with forward slashes.
  std::string DriveC(const std::string& below = "") const {
    // DriveC("OS2/A.INI") gives <root>/config/quarvel/OS2/A.INI. Without an argument the result is
    // the drive's folder itself, with no trailing slash.
    return root_ + "/config/quarvel" + (below.empty() ? "" : "/" + below);
  }
  std::string SystemProfile() const { return root_ + "/etc/OS2SYS.INI"; }

  std::string root_;
  // Holds nothing when the variable was not set before the test.
  std::optional<std::string> savedConfigHome_;
};
// NOLINTEND(concurrency-mt-unsafe)

struct Block {
  // Serves both as the trace label and as the item's key under "Blocks", so the names in the list
  // must be distinct and must be acceptable as keys.
  const char* name;
  std::string bytes;
};

// Blocks chosen for the edges of the text form: quoted text stands for its characters plus one
// closing NUL, so blocks with no NUL, with two, or with one in the middle test whether the writer
// picks a form that gives back the exact bytes. The two largest are exactly at the size limit.
std::vector<Block> AwkwardBlocks() {
  std::string allBytes;
  for (int i = 0; i < 256; ++i) allBytes += static_cast<char>(i);
  std::string binary(profile::kMaxValueBytes, '\0');
  // i * 7 alone repeats after 256 bytes; the XOR with i >> 9 alters the pattern from one 512-byte
  // stretch to the next. Byte 1 is 0x07, but byte 513 is 0x07 ^ 1 = 0x06, so data shifted by a
  // whole stretch shows up as a difference.
  for (std::size_t i = 0; i < binary.size(); ++i) binary[i] = static_cast<char>((i * 7) ^ (i >> 9));
  // The s suffix matters for literals with a NUL inside: without it "ab\0cd\0" would become a
  // string of two bytes.
  return {
      {"empty", ""},
      {"text with one NUL", "HotKey view\0"s},
      {"text without NUL", "abc"},
      {"NUL in the middle", "ab\0cd\0"s},
      {"text ending in two NULs", "ab\0\0"s},
      {"text with escapes", "a\"b\\c\nd\te\rf\0"s},
      {"one NUL", "\0"s},
      {"0xFF", "\xff"},
      {"all 256 byte values", allBytes},
      {"1 MiB of binary", binary},
      {"1 MiB of text with its NUL", std::string(profile::kMaxValueBytes - 1, 'a') + '\0'},
  };
}

// The blocks first pass through the text form in memory and then through handles and a real file.
// A failure in the first half points to the format, one in the second half alone to the store.
TEST_F(ProfileStoreTest, ArbitraryBlocksRoundTripThroughTextAndFile) {
  const std::vector<Block> blocks = AwkwardBlocks();

  profile::ProfileItems items;
  for (const Block& block : blocks) items.Set("Blocks", block.name, block.bytes);
  const profile::ParseResult parsed = profile::ParseProfile(profile::SerializeProfile(items));
  EXPECT_EQ(parsed.errorCount, 0u) << profile::FormatDiagnostics("text", parsed);
  for (const Block& block : blocks) {
    SCOPED_TRACE(std::string("text form: ") + block.name);
    const std::string* value = parsed.items.Find("Blocks", block.name);
    // Find returns a pointer that is null for a missing item; it is turned into an optional so
    // that both halves share one comparison.
    ExpectSameBlock(value ? std::optional(*value) : std::nullopt, block.bytes);
  }

  ::testing::internal::CaptureStderr();
  HINI hini = PrfOpenProfile(0, "C:\\OS2\\BLOCKS.INI");
  ASSERT_NE(hini, 0u);
  for (const Block& block : blocks) EXPECT_TRUE(Write(hini, "Blocks", block.name, block.bytes));
  ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);

  // A fresh handle is needed here: the first one would answer from its own pending writes and
  // prove nothing about the file.
  hini = PrfOpenProfile(0, "C:\\OS2\\BLOCKS.INI");
  ASSERT_NE(hini, 0u);
  for (const Block& block : blocks) {
    SCOPED_TRACE(std::string("file: ") + block.name);
    ExpectSameBlock(Query(hini, "Blocks", block.name), block.bytes);
  }
  EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
  // The capture began before the first open, so this also shows that the store's own output is
  // read back without a single complaint.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The file has to exist as soon as the open returns, before any write, and must be readable and
// writable by its owner only.
TEST_F(ProfileStoreTest, OpenCreatesAnEmptyPrivateProfileAndItsFolders) {
  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\NEW\\QUARVEL.INI");
  ASSERT_NE(hini, 0u);
  const std::string file = DriveC("OS2/NEW/QUARVEL.INI");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_TRUE(S_ISREG(info.st_mode));
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(info.st_size, 0);

  ASSERT_TRUE(Write(hini, "HotKey", "defs", "x"));
  ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);
  // The mode is checked again because the close puts new content in place, and a replacement file
  // could come with different permissions from the one it replaces.
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u) << "the written profile is not private";
}

// Two handles on one file hold separate views: each sees the content loaded at its open plus its
// own writes, and nothing the other has written.
TEST_F(ProfileStoreTest, ReadsSeeTheHandlesOwnWritesAndOnlyThose) {
  const std::string file = DriveC("OS2/QUARVEL.INI");
  WriteBytes(file, "[HotKey]\ndefs = x'0102'\nkeep = \"old\"\n");
  const HINI writer = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  const HINI other = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  ASSERT_NE(writer, 0u);
  ASSERT_NE(other, 0u);
  // Opening the same path twice must not hand out a shared handle, or the checks on the second one
  // below would mean nothing.
  ASSERT_NE(writer, other);

  ASSERT_TRUE(Write(writer, "HotKey", "defs", "\x09"));
  EXPECT_EQ(Query(writer, "HotKey", "defs"), "\x09");
  ASSERT_TRUE(Write(writer, "HotKey", "defs", "\x0a\x0b"));
  EXPECT_EQ(Query(writer, "HotKey", "defs"), "\x0a\x0b") << "a later write must replace";
  ASSERT_TRUE(Write(writer, "New", "k", "v"));
  EXPECT_EQ(Query(writer, "New", "k"), "v");
  // This item comes from quoted text in the file, so it carries a closing NUL, unlike the values
  // written through the handle just above.
  EXPECT_EQ(Query(writer, "HotKey", "keep"), "old\0"s);

  // The other handle still answers with the two bytes from the file, although the writer has
  // replaced them twice in its own view.
  EXPECT_EQ(Query(other, "HotKey", "defs"), "\x01\x02");
  EXPECT_EQ(Query(other, "New", "k"), std::nullopt);

  EXPECT_EQ(PrfCloseProfile(writer), pm::kTrue);
  EXPECT_EQ(PrfCloseProfile(other), pm::kTrue);
}

// Writes stay with the handle until its close, which then stores them together and keeps the items
// it did not touch.
TEST_F(ProfileStoreTest, NothingLandsBeforeCloseAndEverythingLandsAtClose) {
  const std::string file = DriveC("OS2/QUARVEL.INI");
  // An item that this handle never writes; its survival shows that the close merges into the file
  // instead of replacing its items.
  WriteBytes(file, "[HotKey]\nold = x'ff'\n");
  const std::string before = ReadBytes(file);
  const std::vector<std::string> keys = {"defs",     "sessname", "sessflag", "exacflag", "togname",
                                         "skipflag", "loopflag", "skiphide", "inilevel"};

  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  ASSERT_NE(hini, 0u);
  // The values differ from key to key, so items stored under the wrong name would be noticed.
  for (const std::string& key : keys) ASSERT_TRUE(Write(hini, "HotKey", key.c_str(), key + "!"));
  EXPECT_EQ(ReadBytes(file), before);
  // A handle opened in the meantime loads the file as it stands, so it sees none of the pending
  // items, and its own close without writes must not disturb them.
  const HINI early = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  EXPECT_EQ(Query(early, "HotKey", "defs"), std::nullopt);
  EXPECT_EQ(PrfCloseProfile(early), pm::kTrue);

  ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);
  const HINI after = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  for (const std::string& key : keys) EXPECT_EQ(Query(after, "HotKey", key.c_str()), key + "!");
  EXPECT_EQ(Query(after, "HotKey", "old"), "\xff");
  EXPECT_EQ(PrfCloseProfile(after), pm::kTrue);
  // The profile must be the only entry in its folder once the close is done.
  EXPECT_EQ(Snapshot(DriveC("OS2")).size(), 1u) << "a temporary file was left behind";
}

// A close that cannot write leaves every file as it was, also for root (which CI runs as):
// each case breaks something that permissions do not decide.
TEST_F(ProfileStoreTest, AFailingCloseChangesNothing) {
  struct Case {
    const char* name;
    std::string content;                                   // of the profile before the open
    // Runs after a successful open and a pending write, so that the close is the first call to
    // meet the obstacle.
    std::function<void(const std::string& file)> breakIt;  // after the open
  };
  const std::string good = "[HotKey]\ndefs = x'01'\n";
  // The limit at the start is kept so that it can be put back after each case.
  rlimit fileSizeLimit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &fileSizeLimit), 0);
  // The cases hit different stages: writing the new content, putting it in place of the old file,
  // creating anything in the folder, and keeping a copy of a damaged file. In the last one x'0'
  // has an odd number of digits and counts as damage, and a folder already occupies the name of
  // the copy.
  const std::vector<Case> cases = {
      {"the file size limit is hit while writing", good,
       [&fileSizeLimit](const std::string&) {
         // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
         // ignored, the write fails with an error that the store can report.
         ASSERT_NE(std::signal(SIGXFSZ, SIG_IGN), SIG_ERR);
         // The 64 KiB block written below cannot fit in 4096 bytes. Only the soft limit is
         // lowered; a lowered hard limit could not be raised again without privileges.
         const rlimit small{4096, fileSizeLimit.rlim_max};
         ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
       }},
      {"the profile was replaced by a folder", good,
       [](const std::string& file) {
         // A regular file cannot be renamed over a folder, whoever runs the test.
         fs::remove(file);
         fs::create_directory(file);
       }},
      {"its folder was replaced by a file", good,
       [](const std::string& file) {
         // With a regular file where the folder was, nothing can be created below it.
         const fs::path folder = fs::path(file).parent_path();
         fs::remove_all(folder);
         WriteBytes(folder.string(), "not a folder");
       }},
      {"the damaged original cannot be kept", "[HotKey]\ndefs = x'0'\n",
       [](const std::string& file) { fs::create_directory(file + ".bad"); }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // A folder of its own for each case keeps the damage done by one from affecting the next.
    const std::string name = "CASE" + std::to_string(i);
    const std::string file = DriveC(name + "/QUARVEL.INI");
    WriteBytes(file, c.content);
    ::testing::internal::CaptureStderr();
    const HINI hini = PrfOpenProfile(0, ("C:\\" + name + "\\QUARVEL.INI").c_str());
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(Write(hini, "HotKey", "defs", std::string(std::size_t{64} << 10, 'd')));

    c.breakIt(file);
    // Taken after the damage, so the comparison covers only what the close does. It spans the
    // whole drive and would also reveal stray files outside the case's folder.
    const auto before = Snapshot(DriveC());
    const pm::BOOL closed = PrfCloseProfile(hini);
    // Limit and signal are restored right after the close, before the results are checked; for the
    // cases that changed neither, this has no effect.
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &fileSizeLimit), 0);
    EXPECT_NE(std::signal(SIGXFSZ, SIG_DFL), SIG_ERR);
    ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(closed, pm::kFalse);
    EXPECT_EQ(Snapshot(DriveC()), before);
    // A failed close still uses up the handle, so a caller cannot retry with it and loses the
    // pending writes.
    EXPECT_EQ(PrfCloseProfile(hini), pm::kFalse) << "the handle outlived its close";
  }
}

// Each block is within the limit for a single value, so the writes succeed and the refusal can
// come only at the close, when the total size is known.
TEST_F(ProfileStoreTest, CloseRefusesAFileTooLargeToBeReadBack) {
  const std::string file = DriveC("OS2/QUARVEL.INI");
  WriteBytes(file, "[HotKey]\ndefs = x'01'\n");
  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  ASSERT_NE(hini, 0u);
  // Binary blocks take two characters a byte, so 33 blocks of 1 MiB exceed 64 MiB of text.
  const std::string block(profile::kMaxValueBytes, '\x01');
  // 33 blocks of 1 MiB become 66 MiB of hex digits, just over the limit, while 32 would come to 64
  // MiB before names and quotes are counted.
  for (int i = 0; i < 33; ++i) ASSERT_TRUE(Write(hini, "Big", std::to_string(i).c_str(), block));
  EXPECT_EQ(PrfCloseProfile(hini), pm::kFalse);
  EXPECT_EQ(ReadBytes(file), "[HotKey]\ndefs = x'01'\n");
}

// A close must merge its own writes into what the file holds at that moment. If it wrote back the
// view from its open, the last of the eight would erase the items of the other seven.
TEST_F(ProfileStoreTest, ConcurrentClosesKeepEachOthersItems) {
  constexpr int kHandles = 8;
  constexpr int kRounds = 5;
  for (int round = 0; round < kRounds; ++round) {
    // All handles open before any closes, so each holds a stale view of the file.
    std::vector<HINI> handles;
    for (int i = 0; i < kHandles; ++i) {
      handles.push_back(PrfOpenProfile(0, "C:\\OS2\\SHARED.INI"));
      ASSERT_NE(handles.back(), 0u);
      // Keys such as "r2h3" are unique across rounds and handles and double as values, so none of
      // the 40 items can hide the loss of another.
      const std::string key = "r" + std::to_string(round) + "h" + std::to_string(i);
      ASSERT_TRUE(Write(handles.back(), "Shared", key.c_str(), key));
    }
    // Releases the threads only when all eight have arrived, so that their closes really overlap.
    std::latch start(kHandles);
    std::vector<std::thread> closers;
    closers.reserve(kHandles);
    // Each thread writes only its own element, and the results are read after the joins, so no
    // lock is needed.
    std::vector<pm::BOOL> results(kHandles, pm::kFalse);
    for (int i = 0; i < kHandles; ++i) {
      // The index is captured by value because the loop changes it while the threads start; what
      // is captured by reference outlives them thanks to the joins below.
      closers.emplace_back([&, i] {
        start.arrive_and_wait();
        results[i] = PrfCloseProfile(handles[i]);
      });
    }
    for (std::thread& closer : closers) closer.join();
    for (pm::BOOL result : results) EXPECT_EQ(result, pm::kTrue);
  }

  // Checked once after the last round, so an item must survive both its own round and the closes
  // of later ones.
  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\SHARED.INI");
  for (int round = 0; round < kRounds; ++round) {
    for (int i = 0; i < kHandles; ++i) {
      const std::string key = "r" + std::to_string(round) + "h" + std::to_string(i);
      EXPECT_EQ(Query(hini, "Shared", key.c_str()), key) << "lost";
    }
  }
  EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
}

// Handle 0 needs no open: a query looks in the user profile first and turns to the system profile
// when the item cannot be read there.
TEST_F(ProfileStoreTest, HandleZeroSearchesTheUserProfileThenTheSystemProfile) {
  struct Case {
    const char* name;
    std::optional<std::string> user;    // content of C:\OS2\OS2.INI, or no file
    std::optional<std::string> system;  // content of the system profile, or no file
    std::optional<std::string> expected;
  };
  const std::string userHas = "[EMUPANEL]\nszTit = \"user\"\n";
  const std::string systemHas = "[EMUPANEL]\nszTit = \"system\"\n";
  const std::string hasOther = "[EMUPANEL]\nother = \"x\"\n";
  // In the fifth case the user file has the key twice. Such a key counts as missing altogether, so
  // the search goes on to the system profile instead of returning "a" or "b".
  const std::vector<Case> cases = {
      {"the user profile wins", userHas, systemHas, "user\0"s},
      {"only the user profile has it", userHas, std::nullopt, "user\0"s},
      {"the system profile as fallback", hasOther, systemHas, "system\0"s},
      {"no user profile at all", std::nullopt, systemHas, "system\0"s},
      {"an unreadable user copy falls back", "[EMUPANEL]\nszTit = \"a\"\nszTit = \"b\"\n",
       systemHas, "system\0"s},
      {"neither has it", hasOther, hasOther, std::nullopt},
      {"neither file exists", std::nullopt, std::nullopt, std::nullopt},
  };
  const std::string user = DriveC("OS2/OS2.INI");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing a file that does not exist is no error, so the first case may run on an empty
    // drive. Both files go, so that no content carries over from one case to the next.
    fs::remove(user);
    fs::remove(SystemProfile());
    if (c.user) WriteBytes(user, *c.user);
    if (c.system) WriteBytes(SystemProfile(), *c.system);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Query(HINI_PROFILE, "EMUPANEL", "szTit"), c.expected);
    ::testing::internal::GetCapturedStderr();
  }

  // Each query reads the files afresh.
  WriteBytes(user, "[EMUPANEL]\nszTit = \"edited\"\n");
  EXPECT_EQ(Query(HINI_PROFILE, "EMUPANEL", "szTit"), "edited\0"s);

  // Handle 0 is for queries only: a write and a close both fail, and the user profile stays as it
  // was.
  EXPECT_FALSE(Write(HINI_PROFILE, "EMUPANEL", "szTit", "x"));
  EXPECT_EQ(PrfCloseProfile(HINI_PROFILE), pm::kFalse);
  EXPECT_EQ(ReadBytes(user), "[EMUPANEL]\nszTit = \"edited\"\n");
}

TEST_F(ProfileStoreTest, QueryCopiesNoMoreThanTheBufferHolds) {
  // Ten bytes without a NUL. Written as hex in the file, the item has a size of exactly ten; as
  // quoted text it would have eleven.
  const std::string item = "0123456789";
  // The user profile is used because handle 0 can read it too, which lets the same checks run on
  // both kinds of handle.
  WriteBytes(DriveC("OS2/OS2.INI"), "[A]\nk = x'" + Hex(item) + "'\n");
  const HINI opened = PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
  ASSERT_NE(opened, 0u);

  for (const HINI hini : {opened, HINI_PROFILE}) {
    SCOPED_TRACE(hini == HINI_PROFILE ? "handle 0" : "opened handle");
    // No room, one byte, one too few, an exact fit and more than enough. A short buffer is not a
    // failure: the call succeeds and the length tells how much was copied.
    for (const ULONG capacity : {0u, 1u, 9u, 10u, 16u}) {
      SCOPED_TRACE("buffer of " + std::to_string(capacity));
      // The extra byte also makes sure that data() points to real storage for a capacity of 0, so
      // that case is not taken for a size query with a null buffer.
      std::vector<char> buffer(capacity + 1, '#');  // the last byte guards the end
      ULONG length = capacity;
      ASSERT_EQ(PrfQueryProfileData(hini, "A", "k", buffer.data(), &length), pm::kTrue);
      // With a capacity of 9, nine bytes are copied and one '#' is left; with 16, ten are copied
      // and 16 + 1 - 10 = 7 remain.
      const std::size_t copied = std::min<std::size_t>(capacity, item.size());
      EXPECT_EQ(length, copied);
      EXPECT_EQ(std::string(buffer.data(), copied), item.substr(0, copied));
      EXPECT_EQ(std::string(buffer.begin() + static_cast<long>(copied), buffer.end()),
                std::string(capacity + 1 - copied, '#'));
    }

    // The 7 is deliberately wrong: with a null buffer the incoming length is ignored and replaced
    // by the full size.
    ULONG length = 7;
    EXPECT_EQ(PrfQueryProfileData(hini, "A", "k", nullptr, &length), pm::kTrue);
    EXPECT_EQ(length, item.size());

    // Failures leave the length as it was.
    char buffer[4] = {};
    length = 4;
    EXPECT_EQ(PrfQueryProfileData(hini, "A", "missing", buffer, &length), pm::kFalse);
    EXPECT_EQ(PrfQueryProfileData(hini, nullptr, "k", buffer, &length), pm::kFalse);
    EXPECT_EQ(PrfQueryProfileData(hini, "A", nullptr, buffer, &length), pm::kFalse);
    EXPECT_EQ(length, 4u);
    EXPECT_EQ(PrfQueryProfileData(hini, "A", "k", buffer, nullptr), pm::kFalse);
  }
  EXPECT_EQ(PrfCloseProfile(opened), pm::kTrue);
}

// Damage is confined to the item it concerns: the open succeeds, one line on stderr names file and
// line, and the keys around it stay readable.
TEST_F(ProfileStoreTest, BadLinesAreReportedAndOnlyTheirItemsGoMissing) {
  struct Case {
    const char* name;
    std::string text;
    std::size_t line;  // of the one error; 0 for a valid file
    // A part of the expected message, not the whole of it; empty for the valid file.
    std::string message;
    std::vector<std::string> survivors;  // the keys of [HotKey] that can still be read
  };
  const std::string head = "[HotKey]\nfirst = \"1\"\n";
  const std::string tail = "last = \"2\"\n";
  const std::vector<Case> cases = {
      {"binary garbage",
       head + "\x01\xff\x00\x1b[2J junk\n"s + tail,
       3,
       "not a section",
       {"first", "last"}},
      {"truncated last line",
       head + "defs = x'00",
       3,
       "unterminated hex for key \"defs\"",
       {"first"}},
      {"bad escape",
       head + "defs = \"\\q\"\n" + tail,
       3,
       "bad escape \"\\q\" for key \"defs\"",
       {"first", "last"}},
      {"odd hex",
       head + "defs = x'abc'\n" + tail,
       3,
       "odd number of hex digits",
       {"first", "last"}},
      {"bad hex digit",
       head + "defs = x'0g'\n" + tail,
       3,
       "bad hex digit \"g\"",
       {"first", "last"}},
      {"neither form", head + "defs = 12\n" + tail, 3, "neither", {"first", "last"}},
      {"duplicate key",
       head + "defs = x'01'\n" + tail + "defs = x'02'\n",
       5,
       "duplicate key \"defs\" in [HotKey]",
       {"first", "last"}},
      {"key before any section",
       "defs = x'01'\n" + head + tail,
       1,
       "before any",
       {"first", "last"}},
      {"hex value over 1 MiB",
       head + "defs = x'" + std::string(2 * profile::kMaxValueBytes + 2, '0') + "'\n" + tail,
       3,
       "more than 1048576 bytes",
       {"first", "last"}},
      {"text value over 1 MiB",
       head + "defs = \"" + std::string(profile::kMaxValueBytes, 'a') + "\"\n" + tail,
       3,
       "more than 1048576 bytes",
       {"first", "last"}},
      {"a bad section hides its keys from the one before",
       head + "[Hot]Key]\ndefs = x'01'\n[HotKey]\n" + tail,
       3,
       "text after \"]\"",
       {"first", "last"}},
      {"valid CR LF file",
       "[HotKey]\r\nfirst = \"1\"\r\ndefs = x'01'\r\nlast = \"2\"\r\n",
       0,
       "",
       {"first", "defs", "last"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string file = root_ + "/bad/" + std::to_string(i) + ".INI";
    WriteBytes(file, c.text);

    ::testing::internal::CaptureStderr();
    // The path is a plain POSIX one, which the open accepts as well as paths with a drive letter.
    const HINI hini = PrfOpenProfile(0, file.c_str());
    const std::string err = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(hini, 0u);

    // The same three keys are tried in all cases, so an item that should have been dropped is
    // noticed as well as one that was lost.
    for (const char* key : {"first", "defs", "last"}) {
      const bool survives =
          std::find(c.survivors.begin(), c.survivors.end(), key) != c.survivors.end();
      EXPECT_EQ(Query(hini, "HotKey", key).has_value(), survives) << "key " << key;
    }
    EXPECT_EQ(Query(hini, "HotKey", "first"), "1\0"s);
    if (c.line == 0) {
      EXPECT_EQ(err, "");
    } else {
      // A single line is expected even for the oversized values and the garbage, so one fault must
      // not set off a chain of reports.
      EXPECT_EQ(CountLines(err), 1u) << err;
      EXPECT_NE(ReportedLine(err, file, c.line).find(c.message), std::string::npos) << err;
      // The garbage case contains an escape byte, which a terminal would act on if the message
      // repeated it unchanged.
      EXPECT_EQ(err.find('\x1b'), std::string::npos) << "control bytes reach the terminal";
    }
    // Closing succeeds despite the damage, since nothing was written and the file needs no
    // rewrite.
    EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
  }
}

// The first two lines alone would be a valid profile. The item must be missing all the same,
// because the size decides before any of the content is used.
TEST_F(ProfileStoreTest, AFileOverTheSizeLimitIsRefusedAsAWhole) {
  const std::string file = DriveC("OS2/HUGE.INI");
  WriteBytes(file, "[HotKey]\ndefs = x'01'\n");
  // One byte over the limit is the smallest size to be refused.
  fs::resize_file(file, profile::kMaxFileBytes + 1);  // the rest reads as NUL bytes

  ::testing::internal::CaptureStderr();
  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\HUGE.INI");
  const std::string err = ::testing::internal::GetCapturedStderr();
  // The open still gives a usable handle, one that behaves like an empty profile.
  ASSERT_NE(hini, 0u);
  EXPECT_EQ(Query(hini, "HotKey", "defs"), std::nullopt);
  EXPECT_NE(err.find("quarvel: " + file + ": file is larger than"), std::string::npos) << err;
  EXPECT_EQ(CountLines(err), 1u) << err;
  EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
}

// Rewriting a damaged file drops the lines that could not be read, so the original bytes are set
// aside first. A copy is made only when there is both damage and a write.
TEST_F(ProfileStoreTest, ADamagedProfileIsKeptAsBadBeforeItIsFirstWrittenOver) {
  struct Case {
    const char* name;
    bool damaged;
    bool write;
    bool badCopy;
  };
  const std::vector<Case> cases = {
      {"damaged and written", true, true, true},
      {"damaged, closed without writes", true, false, false},
      {"good and written", false, true, false},
  };
  // The duplicate "defs" is the damage, and "keep" is the item that has to survive the rewrite.
  const std::string damaged = "[HotKey]\ndefs = x'01'\ndefs = x'02'\nkeep = \"k\"\n";
  const std::string good = "[HotKey]\nkeep = \"k\"\n";
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "CASE" + std::to_string(i);
    const std::string file = DriveC(name + "/QUARVEL.INI");
    const std::string path = "C:\\" + name + "\\QUARVEL.INI";
    const std::string original = c.damaged ? damaged : good;
    WriteBytes(file, original);

    ::testing::internal::CaptureStderr();
    HINI hini = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(hini, 0u);
    if (c.write) {
      ASSERT_TRUE(Write(hini, "HotKey", "new", "n"));
    }
    EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
    const std::string err = ::testing::internal::GetCapturedStderr();

    const std::string notice = "kept as " + file + ".bad";
    // A plain open and close of a damaged file must leave no copy behind, nor must a rewrite of a
    // good one.
    EXPECT_EQ(fs::exists(file + ".bad"), c.badCopy);
    if (!c.badCopy) {
      EXPECT_EQ(err.find(notice), std::string::npos) << err;
      continue;
    }
    EXPECT_EQ(ReadBytes(file + ".bad"), original);
    EXPECT_NE(err.find(notice), std::string::npos) << err;
    const std::string written = ReadBytes(file);
    // The file now holds only what could be read plus the new item, so it parses without errors.
    EXPECT_EQ(profile::ParseProfile(written).errorCount, 0u) << written;

    // The profile is sound now: a second write makes no second copy and no second notice.
    ::testing::internal::CaptureStderr();
    hini = PrfOpenProfile(0, path.c_str());
    ASSERT_TRUE(Write(hini, "HotKey", "newer", "m"));
    EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    // The copy must still hold the damaged original, not the sound version that the second close
    // replaced.
    EXPECT_EQ(ReadBytes(file + ".bad"), original);

    hini = PrfOpenProfile(0, path.c_str());
    EXPECT_EQ(Query(hini, "HotKey", "keep"), "k\0"s);
    EXPECT_EQ(Query(hini, "HotKey", "new"), "n");
    EXPECT_EQ(Query(hini, "HotKey", "newer"), "m");
    // Both copies of the duplicate key were discarded on reading, so the rewritten file has
    // neither; their values live on only in the ".bad" file.
    EXPECT_EQ(Query(hini, "HotKey", "defs"), std::nullopt);
    EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
  }
}

// A path has to name a file on drive C or a POSIX path to one. Refused here are other drives, an
// empty path, a bare drive, its root, a path ending in a backslash, an existing folder and null.
TEST_F(ProfileStoreTest, OpenFailsForPathsThatNameNoProfile) {
  fs::create_directories(root_ + "/folder");
  const std::string folder = root_ + "/folder";
  for (const char* path :
       {"D:\\OS2\\OS2.INI", "z:\\QUARVEL.INI", "", "C:", "C:\\", "C:\\OS2\\", folder.c_str()}) {
    SCOPED_TRACE(std::string("path \"") + path + "\"");
    EXPECT_EQ(PrfOpenProfile(0, path), 0u);
  }
  EXPECT_EQ(PrfOpenProfile(0, nullptr), 0u);
  // If "C:" or "C:\" were taken as a file name, the open would create that file in place of the
  // drive's folder.
  EXPECT_FALSE(fs::is_regular_file(DriveC())) << "the drive itself was made a file";
}

TEST_F(ProfileStoreTest, UnknownAndClosedHandlesFail) {
  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  ASSERT_NE(hini, 0u);
  ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);
  // One handle that was valid until its close, and one large number; query, write and close must
  // refuse both in the same way.
  for (const HINI stale : {hini, HINI{0x7fffffff}}) {
    char buffer[4];
    ULONG length = sizeof buffer;
    EXPECT_EQ(PrfQueryProfileData(stale, "A", "k", buffer, &length), pm::kFalse);
    EXPECT_FALSE(Write(stale, "A", "k", "v"));
    EXPECT_EQ(PrfCloseProfile(stale), pm::kFalse);
  }
}

TEST_F(ProfileStoreTest, WriteRefusesWhatTheFileCannotHold) {
  struct Case {
    const char* name;
    const char* app;
    const char* key;
    const void* data;
    // Counts the bytes taken from data, so cases can share one long string and pass only part of
    // it.
    ULONG length;
    bool accepted;
  };
  // One byte longer than the largest value, which serves both the case at the limit and the one
  // just over it.
  static const std::string big(profile::kMaxValueBytes + 1, 'b');
  // A null pointer is fine for zero bytes and stores an empty item, but not for a length above
  // zero. The refused names contain characters that the text form uses itself: '=' ends a key, ']'
  // ends a section name and a line end closes both.
  const std::vector<Case> cases = {
      {"largest block", "A", "largest", big.data(), ULONG{profile::kMaxValueBytes}, true},
      {"block over 1 MiB", "A", "over", big.data(), ULONG{profile::kMaxValueBytes + 1}, false},
      {"null data for the empty block", "A", "empty", nullptr, 0, true},
      {"null data with a length", "A", "nulldata", nullptr, 1, false},
      {"null application", nullptr, "k", "v", 1, false},
      {"null key", "A", nullptr, "v", 1, false},
      {"key with '='", "A", "a=b", "v", 1, false},
      {"application with ']'", "a]b", "k", "v", 1, false},
      {"key with a line end", "A", "a\nb", "v", 1, false},
  };
  HINI hini = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  ASSERT_NE(hini, 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PrfWriteProfileData(hini, c.app, c.key, c.data, c.length) != pm::kFalse, c.accepted);
  }
  ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);

  // Reading back through a new handle shows that accepted blocks reached the file in full length
  // and that refused ones left no trace.
  hini = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  for (const Case& c : cases) {
    // Without an application or a key there is no item to look up.
    if (c.app == nullptr || c.key == nullptr) continue;
    SCOPED_TRACE(c.name);
    const std::optional<std::string> stored = Query(hini, c.app, c.key);
    EXPECT_EQ(stored.has_value(), c.accepted);
    if (c.accepted && stored) {
      EXPECT_EQ(stored->size(), c.length);
    }
  }
  EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
}

}  // namespace
}  // namespace quarvel::platform

namespace quarvel::platform {
namespace {

// The temporary files the store makes while writing `file`: ".<name>.XXXXXX" beside it.
std::vector<std::string> TemporaryFilesOf(const std::string& file) {
  std::vector<std::string> found;
  const fs::path path(file);
  const std::string prefix = "." + path.filename().string() + ".";
  for (const auto& entry : fs::directory_iterator(path.parent_path())) {
    const std::string name = entry.path().filename().string();
    // Searching backwards from position 0 can match only at the start of the name, which makes
    // this a test for the prefix.
    if (name.rfind(prefix, 0) == 0) found.push_back(name);
  }
  return found;
}

// The store must write to the file the link leads to; renaming a new file over the link would cut
// the connection and leave the target outdated.
TEST_F(ProfileStoreTest, AProfileThatIsASymbolicLinkStaysOne) {
  struct Case {
    const char* name;
    std::function<std::string(const std::string& target)> linkTo;  // what the link holds
    bool targetExists;
  };
  // The relative link is resolved from the folder that holds it, so from OS2 it leads up and into
  // "real". In the last case the link leads nowhere until the store creates the target.
  const std::vector<Case> cases = {
      {"absolute link", [](const std::string& target) { return target; }, true},
      {"relative link", [](const std::string&) { return "../real/QUARVEL.INI"; }, true},
      {"link to a file still to be made", [](const std::string& target) { return target; }, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string name = "CASE" + std::to_string(i);
    const std::string target = DriveC(name + "/real/QUARVEL.INI");
    const std::string link = DriveC(name + "/OS2/QUARVEL.INI");
    fs::create_directories(fs::path(target).parent_path());
    fs::create_directories(fs::path(link).parent_path());
    if (c.targetExists) WriteBytes(target, "[HotKey]\nold = \"o\"\n");
    fs::create_symlink(c.linkTo(target), link);

    // The second pass shows that the link still works after a complete write, and that in the
    // third case a target made by the store can be updated like any other.
    for (const char* value : {"1", "2"}) {
      const HINI hini = PrfOpenProfile(0, ("C:\\" + name + "\\OS2\\QUARVEL.INI").c_str());
      ASSERT_NE(hini, 0u);
      ASSERT_TRUE(Write(hini, "HotKey", "new", value));
      ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);
      EXPECT_TRUE(fs::is_symlink(link)) << "the link was replaced by a file";
      EXPECT_EQ(fs::read_symlink(link), c.linkTo(target));
      // The target is read by its own path, so the result does not depend on the link it is meant
      // to check.
      const profile::ParseResult stored = profile::ParseProfile(ReadBytes(target));
      ASSERT_NE(stored.items.Find("HotKey", "new"), nullptr) << "the target was not written";
      EXPECT_EQ(*stored.items.Find("HotKey", "new"), value);
      EXPECT_EQ(stored.items.Find("HotKey", "old") != nullptr, c.targetExists);
    }
    // A temporary file could have been made beside the target or beside the link, so both folders
    // are searched.
    EXPECT_EQ(TemporaryFilesOf(target), std::vector<std::string>{});
    EXPECT_EQ(TemporaryFilesOf(link), std::vector<std::string>{});
  }
}

// Another user who may write to a folder on the way could have put a link there: such a
// link is not followed, whether it stands for the file or for a folder, and nothing is
// read or written where it leads.
TEST_F(ProfileStoreTest, ALinkInAFolderOthersMayWriteIsNotFollowed) {
  const std::string victims = DriveC("VICTIMS");
  fs::create_directories(victims + "/OS2");
  WriteBytes(victims + "/keys", "ssh-ed25519 AAAA user@host\n");
  // A valid profile behind the second link: following it would succeed, so a refusal can come only
  // from the check on the link.
  WriteBytes(victims + "/OS2/QUARVEL.INI", "[HotKey]\nold = \"o\"\n");
  const struct {
    const char* what;
    const char* path;           // the profile, on drive C
    const char* linkAt;         // the link, under the open folder
    std::string linkTo;
  } cases[] = {
      {"the file a link", "C:\\OPEN1\\QUARVEL.INI", "OPEN1/QUARVEL.INI", victims + "/keys"},
      {"a folder on the way a link", "C:\\OPEN2\\OS2\\QUARVEL.INI", "OPEN2/OS2", victims + "/OS2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path link = DriveC(c.linkAt);
    fs::create_directories(link.parent_path());
    fs::create_symlink(c.linkTo, link);
    // Mode 1777, as on a shared temporary folder. The sticky bit stops others from removing files
    // that are not theirs but not from adding links, so it earns no exception.
    fs::permissions(link.parent_path(), fs::perms::all | fs::perms::sticky_bit);
    const std::string before = ReadBytes(victims + "/keys") + ReadBytes(victims + "/OS2/QUARVEL.INI");
    std::string problem;
    // The problem text has to name both the link and the folder that makes it unacceptable, so
    // that the user knows what to change.
    EXPECT_EQ(platform::ProfileFileOf(c.path, &problem), std::nullopt);
    EXPECT_NE(problem.find(link.string() + " is a symbolic link in " + link.parent_path().string() +
                           ", a folder that other users may write to"),
              std::string::npos)
        << problem;
    EXPECT_EQ(PrfOpenProfile(0, c.path), 0u) << "the link was followed";
    {
      // The lock resolves the path under the same rule, so it is not held either.
      const platform::ProfileLock lock(c.path);
      EXPECT_FALSE(lock.held());
    }
    EXPECT_EQ(ReadBytes(victims + "/keys") + ReadBytes(victims + "/OS2/QUARVEL.INI"), before);
    // With the folder closed to others, the same link is accepted, which shows that the folder's
    // mode and not the link itself was the reason for the refusal.
    fs::permissions(link.parent_path(), fs::perms::owner_all);
    EXPECT_NE(platform::ProfileFileOf(c.path), std::nullopt) << "a folder of the user's own may hold it";
  }
}

// Replacing a file by a rename needs write access to its folder only, and root may write
// regardless of the mode. The refusal therefore has to come from looking at the mode bits.
TEST_F(ProfileStoreTest, AReadOnlyProfileIsNotWrittenAndModesAreKept) {
  struct Case {
    fs::perms mode;
    bool written;
  };
  // As octal modes: 0444 and 0400 are refused, 0640 and 0670 are written. The last two also differ
  // from the 0600 of a new profile, so a replacement file that did not take over the old mode
  // would be noticed.
  const Case cases[] = {
      {fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read, false},
      {fs::perms::owner_read, false},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read, true},
      {fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_all, true},
  };
  const std::string original = "[HotKey]\nold = \"o\"\n";
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(std::to_string(i));
    const std::string name = "CASE" + std::to_string(i);
    const std::string file = DriveC(name + "/QUARVEL.INI");
    WriteBytes(file, original);
    fs::permissions(file, c.mode);

    const HINI hini = PrfOpenProfile(0, ("C:\\" + name + "\\QUARVEL.INI").c_str());
    ASSERT_NE(hini, 0u);
    ASSERT_TRUE(Write(hini, "HotKey", "new", "n"));
    EXPECT_EQ(PrfCloseProfile(hini) != pm::kFalse, c.written);
    EXPECT_EQ(fs::status(file).permissions(), c.mode) << "the mode changed";
    // The content must change exactly when the close reports success.
    EXPECT_EQ(ReadBytes(file) == original, !c.written);
  }
}

// The cleanup goes by name, so the pattern has to be narrow enough to spare files that belong to
// someone else.
TEST_F(ProfileStoreTest, TheNextWriterRemovesLeftoverTemporaryFiles) {
  const std::string file = DriveC("OS2/QUARVEL.INI");
  WriteBytes(file, "[HotKey]\nold = \"o\"\n");
  // What writes killed before their rename leave, and files that only look similar.
  const std::vector<std::string> leftovers = {".QUARVEL.INI.a1B2c3", ".QUARVEL.INI.zzzzzz",
                                              ".QUARVEL.INI.bad.Q9w8E7"};
  // Each misses the pattern in one way: a suffix of eight characters, another profile's name, no
  // leading dot, and a hyphen among the six characters.
  const std::vector<std::string> others = {".QUARVEL.INI.toolong1", ".OS2.INI.a1B2c3",
                                           "QUARVEL.INI.a1B2c3", ".QUARVEL.INI.ab-cde"};
  for (const std::string& name : leftovers) WriteBytes(DriveC("OS2/" + name), "torn");
  for (const std::string& name : others) WriteBytes(DriveC("OS2/" + name), "keep");

  const HINI hini = PrfOpenProfile(0, "C:\\OS2\\QUARVEL.INI");
  ASSERT_NE(hini, 0u);
  // The handle needs a pending write, since the cleanup is part of writing the profile.
  ASSERT_TRUE(Write(hini, "HotKey", "new", "n"));
  ASSERT_EQ(PrfCloseProfile(hini), pm::kTrue);
  for (const std::string& name : leftovers) EXPECT_FALSE(fs::exists(DriveC("OS2/" + name))) << name;
  for (const std::string& name : others) {
    EXPECT_EQ(ReadBytes(DriveC("OS2/" + name)), "keep") << name;
  }
}

// A read, a change and a write under one lock: no other close lands in between, and the
// holder's own handles are not held up by it.
TEST_F(ProfileStoreTest, ALockHeldFromReadToWriteKeepsOtherWritersOut) {
  const std::string path = "C:\\OS2\\QUARVEL.INI";
  // Atomic because this thread reads it while the other may be setting it.
  std::atomic<bool> otherClosed = false;
  // Declared outside the block so that it can be joined after the lock is gone; joining inside
  // would wait for a thread that is itself waiting for the lock.
  std::thread other;
  {
    const ProfileLock lock(path.c_str());
    ASSERT_TRUE(lock.held());
    const HINI reader = PrfOpenProfile(0, path.c_str());
    ASSERT_NE(reader, 0u);
    EXPECT_EQ(Query(reader, "HotKey", "count"), std::nullopt);

    other = std::thread([&] {
      const HINI hini = PrfOpenProfile(0, path.c_str());
      Write(hini, "HotKey", "other", "o");
      PrfCloseProfile(hini);
      otherClosed = true;
    });
    // Gives the other thread time to get as far as the lock. If it starts late the check still
    // passes, so a slow machine cannot make the test fail here.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(otherClosed) << "another writer got in while the lock was held";

    {
      const ProfileLock nested(path.c_str());  // the holder may take it again
      EXPECT_TRUE(nested.held());
    }
    // The value is based on the read above, which is the sequence the lock protects: had the other
    // close landed in between, the two writers could have worked from different states.
    ASSERT_TRUE(Write(reader, "HotKey", "count", "1"));
    EXPECT_EQ(PrfCloseProfile(reader), pm::kTrue) << "the holder's own close must go through";
  }
  // The lock was released at the end of the block, so the other thread can now finish its close.
  other.join();
  EXPECT_TRUE(otherClosed);
  const HINI hini = PrfOpenProfile(0, path.c_str());
  EXPECT_EQ(Query(hini, "HotKey", "count"), "1");
  // The other close came second and still kept "count", so it merged with the file as the holder
  // had left it.
  EXPECT_EQ(Query(hini, "HotKey", "other"), "o");
  EXPECT_EQ(PrfCloseProfile(hini), pm::kTrue);
}

}  // namespace
}  // namespace quarvel::platform
