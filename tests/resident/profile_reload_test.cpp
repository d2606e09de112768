// Live reload of the definition profile: what the watcher reports, what is taken and what is
// refused, holding while the key definition dialog runs, and the message of a running program.
#include <stdio.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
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
void RunAWhile() {
  RunUntil([] { return false; }, 300);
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

TEST_F(ProfileReloadTest, TheWatcherReportsAReplacedOrFinishedFileOnly) {
  const std::string folder = path_.substr(0, path_.rfind('/'));
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
    bool reported;
  } cases[] = {
      {"replaced by a rename", [](const std::string& p) { WriteAtomically(p, "x"); }, true},
      {"written in place", [](const std::string& p) { WriteInPlace(p, "y"); }, true},
      {"another file beside it",
       [folder](const std::string&) { WriteInPlace(folder + "/OS2.INI", "z"); }, false},
      {"a copy beside it", [](const std::string& p) { WriteInPlace(p + ".bad", "z"); }, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    int reports = 0;
    ProfileWatcher watcher(path_, [&reports] { ++reports; });
    ASSERT_TRUE(watcher.Active()) << watcher.Problem();
    c.change(path_);
    if (c.reported) {
      EXPECT_TRUE(RunUntil([&reports] { return reports > 0; }));
    } else {
      RunAWhile();
      EXPECT_EQ(reports, 0);
    }
  }
}

TEST_F(ProfileReloadTest, AFileStillBeingWrittenIsNotRead) {
  ProfileReload reload(path_, [](const ProfileRefusal&) {});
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
  ProfileReload reload(path_, [&refusals](const ProfileRefusal& r) { refusals.push_back(r); });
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

TEST_F(ProfileReloadTest, ACompleteProfileFromAnotherProgramIsTakenAtOnce) {
  ProfileReload reload(path_, [](const ProfileRefusal& r) { ADD_FAILURE() << r.reason; });
  WriteAtomically(path_, CompleteProfile(5, engine::MINALL));
  EXPECT_TRUE(RunUntil([] { return BindingInForce(5) == engine::MINALL; }));

  // Unbound again, and an empty profile (as the store makes on first use) changes nothing.
  WriteAtomically(path_, CompleteProfile(5, engine::NOTHING));
  EXPECT_TRUE(RunUntil([] { return BindingInForce(5) == engine::NOTHING; }));
  WriteAtomically(path_, "");
  EXPECT_TRUE(RunUntil([&] { return reload.LastOutcome() == ProfileReload::Outcome::kMissing; }));
  EXPECT_EQ(BindingInForce(engine::kShowMainKeyIndex), engine::HOTVIEW);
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
    ProfileReload reload(path_, [&refusals](const ProfileRefusal& r) { refusals.push_back(r); });
    WriteAtomically(path_, c.text);
    ASSERT_TRUE(RunUntil([&refusals] { return !refusals.empty(); }));
    EXPECT_EQ(refusals[0].file, path_);
    EXPECT_EQ(refusals[0].line, c.line);
    EXPECT_NE(refusals[0].reason.find(c.reason), std::string::npos) << refusals[0].reason;
    EXPECT_EQ(BindingInForce(5), engine::NOTHING);
    EXPECT_EQ(BindingInForce(engine::kShowMainKeyIndex), engine::HOTVIEW);

    // The same content written again is not refused a second time.
    WriteAtomically(path_, c.text);
    EXPECT_TRUE(RunUntil([&] { return reload.Checks() >= 2; }));
    EXPECT_EQ(reload.LastOutcome(), ProfileReload::Outcome::kUnchanged);
    EXPECT_EQ(refusals.size(), 1u);
  }
}

TEST_F(ProfileReloadTest, WhileHeldAChangeWaitsAndTheProgramsOwnWriteIsNotReadBack) {
  ProfileReload reload(path_, [](const ProfileRefusal& r) { ADD_FAILURE() << r.reason; });

  // Cancel: the change seen while held is taken when the last hold ends.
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

  // OK: another program writes while the dialog is open, then the dialog's result is
  // written. That write stands and is not read back as a change.
  reload.Hold();
  WriteAtomically(path_, CompleteProfile(6, engine::MAXALL));
  {
    engine::EngineLockGuard guard(engine::EngineLock());
    engine::Engine().definitions.defs[7] = engine::RESALL;
  }
  ASSERT_EQ(wpro(), 0);
  const int checks = reload.Checks();
  reload.ResumeAfterOwnWrite();
  EXPECT_TRUE(RunUntil([&] { return reload.Checks() > checks; }));  // the write was seen
  EXPECT_EQ(reload.LastOutcome(), ProfileReload::Outcome::kUnchanged);
  EXPECT_EQ(BindingInForce(7), engine::RESALL);
  EXPECT_EQ(BindingInForce(6), engine::NOTHING);

  // A later change by another program is taken again.
  WriteAtomically(path_, CompleteProfile(6, engine::MAXALL));
  EXPECT_TRUE(RunUntil([] { return BindingInForce(6) == engine::MAXALL; }));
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

}  // namespace
}  // namespace quarvel::resident::testing
