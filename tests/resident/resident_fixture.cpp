/*
 * Gives each test its own temporary folder for configuration and runtime files, an offscreen Qt
 * application and a recorder for message boxes and posts. SetUp points the environment at that
 * folder before Start launches the resident; TearDown ends the resident first and deletes the
 * folder last.
 */
#include "tests/resident/resident_fixture.h"

#include <stdlib.h>

#include <QApplication>
#include <QCoreApplication>
#include <filesystem>

#include "platform/system/modules_testing.h"
#include "resident/program_entry.h"

namespace quarvel::resident::testing {

namespace {

// One application for the whole test program; the layer uses it rather than making its own.
void EnsureApplication() {
  // QApplication keeps references to argc and argv, so they must outlive this call.
  static int argc = 1;
  static char name[] = "resident_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    new QApplication(argc, argv);
  }
}

}  // namespace

void ResidentTest::SetUp() {
  ::unsetenv("DISPLAY");
  EnsureApplication();
  char pattern[] = "/tmp/qv-resident-XXXXXX";
  // mkdtemp fills in the X's in place, hence the writable array.
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  folder_ = pattern;
  std::filesystem::create_directory(folder_ + "/run");
  // Replaces whatever mode the umask left: a runtime directory must be open to its owner only.
  std::filesystem::permissions(folder_ + "/run", std::filesystem::perms::owner_all);
  ::setenv("XDG_CONFIG_HOME", (folder_ + "/config").c_str(), 1);
  ::setenv("XDG_RUNTIME_DIR", (folder_ + "/run").c_str(), 1);
  platform::win::testing::StartRecording();
}

void ResidentTest::TearDown() {
  FinishResident(hook_);
  platform::win::testing::StopRecording();
  platform::testing::ResetModuleSearchFolders();
  std::filesystem::remove_all(folder_);
}

bool ResidentTest::Start(std::vector<const char*> args) {
  // The program name takes argv[0]: Start({"d"}) passes two arguments.
  args.insert(args.begin(), "quarvel");
  started_ = StartResident(static_cast<int>(args.size()), args.data(), hook_);
  return started_;
}

void ResidentTest::Pump() {
  // Handling one event may post another, so a single pass could leave work queued.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
  }
}

std::vector<platform::win::testing::Post> ResidentTest::PostsOf(pm::HWND hwnd, pm::ULONG msg) {
  std::vector<platform::win::testing::Post> found;
  for (const auto& post : platform::win::testing::Posts()) {
    if (post.hwnd == hwnd && post.msg == msg) found.push_back(post);
  }
  return found;
}

}  // namespace quarvel::resident::testing
