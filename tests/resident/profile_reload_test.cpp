// Live reload of the definition profile: what the watcher follows and reports, what is
// taken and what is refused (and when), holding while the key definition dialog runs, and
// the message of a running program.
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hook/engine/definition_profile.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/system/boot_drive.h"
#include "resident/profile_reload.h"
#include "resident/profile_watcher.h"
#include "resident/program_entry.h"
#include "tests/resident/resident_fixture.h"

namespace quarvel::resident::testing {
namespace {

namespace fs = std::filesystem;
using engine::DefinitionSet;

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
bool RunUntil(const std::function<bool()>& done, int ms = 2000) {
  QElapsedTimer clock;
  clock.start();
  while (!done() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return done();
}

// Runs the event loop a while, for what must not happen: the kernel's notification of a
// change that was made is delivered well within this time.
void RunAWhile(int ms = 300) {
  RunUntil([] { return false; }, ms);
}

void WriteInPlace(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

void WriteAtomically(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".writing";
  WriteInPlace(temporary, text);
  ASSERT_EQ(std::rename(temporary.c_str(), path.c_str()), 0);
}

std::string ReadFile(const std::string& path) {
  std::ostringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

// Bytes this process has read from files so far.
long long BytesRead() {
  std::ifstream io("/proc/self/io");
  for (std::string word; io >> word;) {
    if (word == "rchar:") {
      long long count = 0;
      io >> count;
      return count;
    }
  }
  return -1;
}

class ProfileReloadTest : public ResidentTest {
 protected:
  void SetUp() override {
    ResidentTest::SetUp();
    engine::ResetEngine();
    path_ = DefinitionProfileFile();
    ASSERT_FALSE(path_.empty());
    ASSERT_TRUE(platform::CreateParentDirectories(path_));
  }
  void TearDown() override {
    engine::ResetEngine();
    ResidentTest::TearDown();
  }

  // The text of a complete profile in which key index `key` is bound to `code`, as
  // another program writes it (through the profile store, atomically).
  std::string CompleteProfile(int key, engine::BindingCode code) {
    DefinitionSet set = engine::BuiltInDefinitions();
    set.defs[static_cast<std::size_t>(key)] = code;
    const std::string other = path_ + ".other";
    EXPECT_EQ(engine::WriteDefinitionProfile(set, 0, other), 0);
    const std::string text = ReadFile(other);
    std::remove(other.c_str());
    return text;
  }

  static engine::BindingCode BindingInForce(int key) {
    engine::EngineLockGuard guard(engine::EngineLock());
    return engine::Engine().definitions.defs[static_cast<std::size_t>(key)];
  }

  std::string path_;
};

// Each case sets up where the profile path leads, changes that, and then writes the file
// where the path leads now: the change and that write must both be reported, so the
// watches followed the change.
TEST_F(ProfileReloadTest, TheWatcherFollowsWhereThePathLeads) {
  struct Paths {
    std::string root;     // the top folder watched
    std::string folder;   // <root>/quarvel/OS2
    std::string profile;  // <folder>/QUARVEL.INI
    std::string elsewhere;  // <root>/dotfiles
  };
  const auto link = [](const std::string& target, const std::string& at) {
    fs::remove_all(at);
    fs::create_symlink(target, at);
  };
  const struct {
    const char* what;
    std::function<void(const Paths&)> setUp;
    std::function<void(const Paths&)> change;
    std::function<std::string(const Paths&)> writtenAfter;  // the file to write in place
  } cases[] = {
      {"replaced by a rename", {}, [](const Paths& p) { WriteAtomically(p.profile, "x"); },
       [](const Paths& p) { return p.profile; }},
      {"written in place", {}, [](const Paths& p) { WriteInPlace(p.profile, "y"); },
       [](const Paths& p) { return p.profile; }},
      {"a link whose target is written in place",
       [&](const Paths& p) { link(p.elsewhere + "/q.ini", p.profile); },
       [](const Paths& p) { WriteInPlace(p.elsewhere + "/q.ini", "y"); },
       [](const Paths& p) { return p.elsewhere + "/q.ini"; }},
      {"a link whose target is replaced by a rename",
       [&](const Paths& p) { link(p.elsewhere + "/q.ini", p.profile); },
       [](const Paths& p) { WriteAtomically(p.elsewhere + "/q.ini", "x"); },
       [](const Paths& p) { return p.elsewhere + "/q.ini"; }},
      {"a link pointed at another file",
       [&](const Paths& p) { link(p.elsewhere + "/q.ini", p.profile); },
       [&](const Paths& p) {
         WriteInPlace(p.elsewhere + "/other.ini", "z");
         fs::create_symlink(p.elsewhere + "/other.ini", p.profile + ".new");
         fs::rename(p.profile + ".new", p.profile);
       },
       [](const Paths& p) { return p.elsewhere + "/other.ini"; }},
      {"the folders removed and made again",
       {},
       [](const Paths& p) {
         fs::remove_all(p.root + "/quarvel");
         fs::create_directories(p.folder);
         WriteInPlace(p.profile, "new");
       },
       [](const Paths& p) { return p.profile; }},
      {"the folder replaced by another folder",
       [](const Paths& p) {
         fs::create_directories(p.folder + ".new");
         WriteInPlace(p.folder + ".new/QUARVEL.INI", "other");
       },
       [](const Paths& p) {
         fs::rename(p.folder, p.folder + ".old");
         fs::rename(p.folder + ".new", p.folder);
       },
       [](const Paths& p) { return p.profile; }},
      {"the folder replaced by a link to a copy",
       [](const Paths& p) {
         fs::create_directories(p.elsewhere + "/OS2");
         WriteInPlace(p.elsewhere + "/OS2/QUARVEL.INI", "copy");
       },
       [&](const Paths& p) { link(p.elsewhere + "/OS2", p.folder); },
       [](const Paths& p) { return p.elsewhere + "/OS2/QUARVEL.INI"; }},
      {"a hard link put in place",
       [](const Paths& p) { WriteInPlace(p.elsewhere + "/linked.ini", "linked"); },
       [](const Paths& p) {
         fs::remove(p.profile);
         fs::create_hard_link(p.elsewhere + "/linked.ini", p.profile);
       },
       // Written through its other name.
       [](const Paths& p) { return p.elsewhere + "/linked.ini"; }},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = folder_ + "/watch-" + std::to_string(++n);
    const Paths p{root, root + "/quarvel/OS2", root + "/quarvel/OS2/QUARVEL.INI", root + "/dotfiles"};
    fs::create_directories(p.folder);
    fs::create_directories(p.elsewhere);
    WriteInPlace(p.profile, "start");
    WriteInPlace(p.elsewhere + "/q.ini", "start");
    if (c.setUp) c.setUp(p);

    int reports = 0;
    ProfileWatcher watcher(p.profile, p.root, [&reports] { ++reports; });
    ASSERT_TRUE(watcher.Active()) << watcher.Problem();
    c.change(p);
    EXPECT_TRUE(RunUntil([&reports] { return reports > 0; })) << "the change itself";
    RunAWhile(100);
    reports = 0;
    WriteInPlace(c.writtenAfter(p), "after");
    EXPECT_TRUE(RunUntil([&reports] { return reports > 0; })) << "a write after the change";
  }
}

TEST_F(ProfileReloadTest, TheWatcherIgnoresOtherFilesBesideTheProfile) {
  const std::string folder = path_.substr(0, path_.rfind('/'));
  WriteInPlace(path_, "start");
  const struct {
    const char* what;
    std::function<void()> change;
  } cases[] = {
      {"another file beside it", [folder] { WriteInPlace(folder + "/OS2.INI", "z"); }},
      {"a copy beside it", [this] { WriteInPlace(path_ + ".bad", "z"); }},
      {"a folder beside its folder", [folder] { fs::create_directory(folder + "-other"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int reports = 0;
    ProfileWatcher watcher(path_, DefinitionProfileWatchTop(), [&reports] { ++reports; });
    ASSERT_TRUE(watcher.Active()) << watcher.Problem();
    c.change();
    RunAWhile();
    EXPECT_EQ(reports, 0);
  }
}

TEST_F(ProfileReloadTest, AFileStillBeingWrittenIsNotRead) {
  WriteAtomically(path_, CompleteProfile(5, engine::MAXALL));
  ProfileReload reload(path_, {}, [](const ProfileRefusal&) {});
  const std::string text = CompleteProfile(5, engine::MINALL);
  FILE* writer = std::fopen(path_.c_str(), "wb");
  ASSERT_NE(writer, nullptr);
  const std::size_t half = text.size() / 2;
  ASSERT_EQ(std::fwrite(text.data(), 1, half, writer), half);
  ASSERT_EQ(std::fflush(writer), 0);
  RunAWhile();
  EXPECT_EQ(reload.Checks(), 0);

  ASSERT_EQ(std::fwrite(text.data() + half, 1, text.size() - half, writer), text.size() - half);
  ASSERT_EQ(std::fclose(writer), 0);
  EXPECT_TRUE(RunUntil([&] { return reload.LastOutcome() == ProfileReload::Outcome::kTaken; }));
  EXPECT_EQ(BindingInForce(5), engine::MINALL);
}

TEST_F(ProfileReloadTest, AProfileReplacedOverAndOverIsNeverReadHalfWritten) {
  std::vector<ProfileRefusal> refusals;
  ProfileReload reload(path_, {}, [&refusals](const ProfileRefusal& r) { refusals.push_back(r); });
  std::atomic<bool> done{false};
  std::thread writer([this, &done] {
    DefinitionSet set = engine::BuiltInDefinitions();
    for (int round = 1; round <= 100; ++round) {
      set.defs[5] = round % 2 == 0 ? engine::MINALL : engine::MAXALL;
      EXPECT_EQ(engine::WriteDefinitionProfile(set, 0, path_), 0);  // as qvsetup writes it
    }
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  writer.join();
  EXPECT_TRUE(RunUntil([] { return BindingInForce(5) == engine::MINALL; }));
  EXPECT_GT(reload.Checks(), 0);
  EXPECT_EQ(refusals.size(), 0u);
}

// Many writers replace the file faster than it can be read: whatever the reads saw on the
// way, the last profile is the one in force soon after, on a file system where renames
// cost next to nothing.
TEST_F(ProfileReloadTest, ThousandsOfAtomicRenamesOnTmpfsLeaveTheLastInForce) {
  char pattern[] = "/dev/shm/qv-renames-XXXXXX";
  if (!fs::is_directory("/dev/shm") || ::mkdtemp(pattern) == nullptr) GTEST_SKIP() << "no tmpfs";
  const std::string shm = pattern;
  ::setenv("XDG_CONFIG_HOME", shm.c_str(), 1);
  path_ = DefinitionProfileFile();
  ASSERT_TRUE(platform::CreateParentDirectories(path_));
  const std::string texts[2] = {CompleteProfile(5, engine::MINALL), CompleteProfile(5, engine::MAXALL)};
  const engine::BindingCode codes[2] = {engine::MINALL, engine::MAXALL};
  for (int trial = 0; trial < 3; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    engine::ResetEngine();
    ProfileReload reload(path_, {}, [](const ProfileRefusal& r) { ADD_FAILURE() << r.reason; });
    std::atomic<bool> done{false};
    std::thread writer([&] {
      for (int round = 0; round < 3000; ++round) {
        const std::string temporary = path_ + ".w" + std::to_string(round % 7);
        {
          std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
          out << texts[round % 2];
        }
        std::rename(temporary.c_str(), path_.c_str());
      }
      done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    writer.join();
    const engine::BindingCode last = codes[2999 % 2];
    EXPECT_TRUE(RunUntil([last] { return BindingInForce(5) == last; }, 1000))
        << "the old profile stayed in force";
  }
  fs::remove_all(shm);
}

// A writer that rewrites the file in place leaves it half-written for a moment, again and
// again: what counts is the last profile, in force without a complaint about the moments
// in between.
TEST_F(ProfileReloadTest, ABurstOfWritesInPlaceLeavesTheLastInForceWithoutARefusal) {
  std::vector<ProfileRefusal> refusals;
  ProfileReload reload(path_, {}, [&refusals](const ProfileRefusal& r) { refusals.push_back(r); });
  const std::string texts[2] = {CompleteProfile(5, engine::MINALL), CompleteProfile(5, engine::MAXALL)};
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int round = 0; round <= 3000; ++round) WriteInPlace(path_, texts[round % 2]);
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  writer.join();
  EXPECT_TRUE(RunUntil([] { return BindingInForce(5) == engine::MINALL; }, 1000));
  RunAWhile(kQuietMs + 200);
  EXPECT_EQ(refusals.size(), 0u) << refusals.front().reason;
  EXPECT_EQ(BindingInForce(5), engine::MINALL);
}

// A writer that stops half-way: for a moment shorter than the quiet time nothing is said;
// for a longer one the half-written file is refused, and the complete file that follows
// replaces the refusal.
TEST_F(ProfileReloadTest, AWriterPausingHalfWayIsWaitedForAndItsProfileTaken) {
  const struct {
    int pauseMs;
    std::size_t refusals;
  } cases[] = {{kQuietMs / 3, 0}, {kQuietMs * 3, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("pause " + std::to_string(c.pauseMs) + " ms");
    engine::ResetEngine();
    WriteAtomically(path_, CompleteProfile(5, engine::MAXALL));
    std::vector<std::string> events;
    ProfileReload reload(
        path_, {}, [&events](const ProfileRefusal&) { events.push_back("refused"); },
        [&events] { events.push_back("taken"); });
    const std::string text = CompleteProfile(5, engine::MINALL);
    // The previous write's close is what wakes the reader while this one is half-way.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_TRUNC);
    ASSERT_GE(fd, 0);
    const std::size_t half = text.size() / 2;
    ASSERT_EQ(::write(fd, text.data(), half), static_cast<ssize_t>(half));
    ASSERT_EQ(reload.Check(), ProfileReload::Outcome::kSettling);
    RunAWhile(c.pauseMs);
    ASSERT_EQ(::write(fd, text.data() + half, text.size() - half),
              static_cast<ssize_t>(text.size() - half));
    ::close(fd);
    EXPECT_TRUE(RunUntil([] { return BindingInForce(5) == engine::MINALL; }, 1000));
    RunAWhile(kQuietMs + 100);
    const std::size_t refusals = static_cast<std::size_t>(std::count(events.begin(), events.end(), "refused"));
    EXPECT_EQ(refusals, c.refusals);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back(), "taken") << "the complete profile replaced the refusal";
  }
}

TEST_F(ProfileReloadTest, ADamagedOrIncompleteProfileIsRefusedOnceAndChangesNothing) {
  const std::string good = CompleteProfile(5, engine::MINALL);
  const std::size_t defsLine = good.find("defs = x'");
  ASSERT_NE(defsLine, std::string::npos);
  const std::size_t lineNumber =
      static_cast<std::size_t>(std::count(good.begin(), good.begin() + defsLine, '\n')) + 1;
  std::string badDigit = good;
  badDigit[good.find("x'", defsLine) + 5] = 'g';
  std::string noLoopflag = good;
  noLoopflag.erase(noLoopflag.find("loopflag"), noLoopflag.find('\n', noLoopflag.find("loopflag")) -
                                                    noLoopflag.find("loopflag") + 1);
  std::string shortDefs = good;
  const std::size_t defsEnd = shortDefs.find('\n', defsLine);
  shortDefs.replace(defsLine, defsEnd - defsLine, "defs = x'0700'");

  const struct {
    const char* what;
    std::string text;
    std::size_t line;
    const char* reason;
  } cases[] = {
      {"bad hex digit", badDigit, lineNumber, "hex digit"},
      {"an item missing", noLoopflag, 0, "\"loopflag\""},
      {"an item of the wrong size", shortDefs, 0, "holds 2 bytes instead of 892"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    engine::ResetEngine();
    std::vector<ProfileRefusal> refusals;
    ProfileReload reload(path_, {}, [&refusals](const ProfileRefusal& r) { refusals.push_back(r); });
    WriteAtomically(path_, c.text);
    ASSERT_TRUE(RunUntil([&refusals] { return !refusals.empty(); }));
    EXPECT_EQ(refusals[0].file, path_);
    EXPECT_EQ(refusals[0].line, c.line);
    EXPECT_NE(refusals[0].reason.find(c.reason), std::string::npos) << refusals[0].reason;
    EXPECT_EQ(BindingInForce(5), engine::NOTHING);
    EXPECT_EQ(BindingInForce(engine::kShowMainKeyIndex), engine::HOTVIEW);

    // The same content written again is not refused a second time.
    const int checks = reload.Checks();
    WriteAtomically(path_, c.text);
    EXPECT_TRUE(RunUntil([&] { return reload.Checks() > checks; }));
    EXPECT_EQ(reload.LastOutcome(), ProfileReload::Outcome::kUnchanged);
    RunAWhile(kQuietMs + 100);
    EXPECT_EQ(refusals.size(), 1u);
  }
}

// A 1 GiB file (sparse: it costs no disk) is refused by its size: nothing of it is read.
TEST_F(ProfileReloadTest, AHugeProfileIsRefusedByItsSizeAlone) {
  std::vector<ProfileRefusal> refusals;
  ProfileReload reload(path_, {}, [&refusals](const ProfileRefusal& r) { refusals.push_back(r); });
  const std::string huge = path_ + ".huge";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);
  ::close(fd);
  const long long before = BytesRead();
  ASSERT_EQ(std::rename(huge.c_str(), path_.c_str()), 0);
  ASSERT_TRUE(RunUntil([&refusals] { return !refusals.empty(); }));
  EXPECT_LT(BytesRead() - before, 1 << 20) << "the file was read";
  EXPECT_NE(refusals[0].reason.find("larger than"), std::string::npos) << refusals[0].reason;
  EXPECT_EQ(BindingInForce(engine::kShowMainKeyIndex), engine::HOTVIEW);
}

TEST_F(ProfileReloadTest, WhileHeldAChangeWaitsAndCancelTakesIt) {
  ProfileReload reload(path_, {}, [](const ProfileRefusal& r) { ADD_FAILURE() << r.reason; });
  reload.Hold();
  reload.Hold();
  WriteAtomically(path_, CompleteProfile(5, engine::MINALL));
  RunAWhile();
  EXPECT_EQ(reload.Checks(), 0);
  reload.Resume();
  RunAWhile();
  EXPECT_EQ(reload.Checks(), 0);
  reload.Resume();
  EXPECT_EQ(BindingInForce(5), engine::MINALL);
}

// After a save that failed, the user's edits stay in force over what another program
// writes later, as the cannot-save message promises; once a save works, a later profile
// is taken as it is.
TEST_F(ProfileReloadTest, UnsavedEditsStayInForceOverLaterProfiles) {
  ProfileReload reload(path_, {}, [](const ProfileRefusal& r) { ADD_FAILURE() << r.reason; });
  const DefinitionSet openedWith = engine::BuiltInDefinitions();
  reload.Hold();
  {
    engine::EngineLockGuard guard(engine::EngineLock());
    engine::Engine().definitions.defs[7] = engine::RESALL;  // the dialog's edit
  }
  reload.ResumeAfterSave(false, reload.MergeBase(openedWith));
  WriteAtomically(path_, CompleteProfile(6, engine::MAXALL));
  EXPECT_TRUE(RunUntil([] { return BindingInForce(6) == engine::MAXALL; }));
  EXPECT_EQ(BindingInForce(7), engine::RESALL) << "the unsaved edit was lost";

  reload.Hold();
  reload.ResumeAfterSave(true, reload.MergeBase(openedWith));
  WriteAtomically(path_, CompleteProfile(8, engine::MINALL));
  EXPECT_TRUE(RunUntil([] { return BindingInForce(8) == engine::MINALL; }));
  EXPECT_EQ(BindingInForce(7), engine::NOTHING);
}

TEST_F(ResidentTest, TheRunningProgramSaysWhichProfileLineWasNotTaken) {
  ASSERT_TRUE(Start({"d"}));
  ASSERT_NE(DefinitionReload(), nullptr);
  const std::string path = DefinitionProfileFile();
  WriteAtomically(path, "[HotKey]\ndefs = x'0g'\n");
  ASSERT_TRUE(RunUntil([] { return !platform::win::testing::MessageBoxes().empty(); }));
  const std::string text = platform::win::testing::MessageBoxes()[0].text;
  EXPECT_NE(text.find(path), std::string::npos) << text;
  EXPECT_NE(text.find("line 2: bad hex digit"), std::string::npos) << text;
  EXPECT_FALSE(DefinitionReload()->Held());
}

// The box that says a profile was not taken does not hold up a later profile: that one is
// taken while the box is open, and the box closes.
TEST_F(ResidentTest, ALaterCompleteProfileIsTakenAndClosesTheRefusalBox) {
  platform::win::testing::StopRecording();  // real boxes
  ASSERT_TRUE(Start({"d"}));
  const std::string path = DefinitionProfileFile();
  DefinitionSet set = engine::BuiltInDefinitions();
  set.defs[5] = engine::MINALL;
  ASSERT_EQ(engine::WriteDefinitionProfile(set, 0, path + ".good"), 0);
  WriteAtomically(path, "[HotKey]\ndefs = x'0g'\n");
  bool boxSeen = false;
  bool closedByItself = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (boxSeen || qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) == nullptr) return;
    boxSeen = true;
    fs::rename(path + ".good", path);
  });
  poll.start(20);
  // The box runs its own loop inside this one.
  EXPECT_TRUE(RunUntil([&] {
    closedByItself = boxSeen && QApplication::activeModalWidget() == nullptr;
    return closedByItself;
  }, 4000));
  poll.stop();
  if (QWidget* left = QApplication::activeModalWidget()) left->close();
  EXPECT_TRUE(boxSeen);
  EXPECT_TRUE(closedByItself);
  engine::EngineLockGuard guard(engine::EngineLock());
  EXPECT_EQ(engine::Engine().definitions.defs[5], engine::MINALL);
}

}  // namespace
}  // namespace quarvel::resident::testing
