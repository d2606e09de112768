// A fresh engine on an in-memory desktop, with the posts to the main window and the
// lock requests recorded, and a private configuration folder for the profile.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "hook/engine/engine_state.h"
#include "platform/desktop/sim_desktop.h"
#include "platform/profile/profile_testing.h"
#include "tests/support/temp_folder.h"

namespace quarvel::platform {

// Readable failure messages for recorded desktop actions.
inline void PrintTo(const SimAction& action, std::ostream* out) {
  // The action's kind is the index here, so the strings must stand in the order of the SimAction
  // kind values.
  static const char* const kinds[] = {"Show", "Post", "Switch"};
  *out << kinds[action.kind] << "(" << action.hwnd;
  // Post alone has its message and parameters printed. std::hex stays set on a stream, so std::dec
  // puts back decimal output for whatever is printed next.
  if (action.kind == SimAction::Post) {
    *out << std::hex << ", msg 0x" << action.msg << ", 0x" << action.mp1 << ", 0x" << action.mp2
         << std::dec;
  }
  *out << ")";
}

}  // namespace quarvel::platform

namespace quarvel::testing {

struct PostedMessage {
  pm::HWND hwnd;
  pm::ULONG msg;
  pm::MPARAM mp1;
  pm::MPARAM mp2;
  friend bool operator==(const PostedMessage&, const PostedMessage&) = default;
};

class RecordingPoster final : public platform::WindowPoster {
 public:
  // Room for 1024 posts is taken up front, so push_back does not allocate while a test counts the
  // allocations of a key press. Emptying the vector with clear() keeps that capacity.
  RecordingPoster() { posts.reserve(1024); }
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override {
    posts.push_back({hwnd, msg, mp1, mp2});
    return true;
  }
  std::vector<PostedMessage> posts;
};

class RecordingLock final : public platform::SystemLock {
 public:
  bool LockupSystem(pm::HAB hab) override {
    // The count goes on rising while the slot wraps at 16, so the 17th request overwrites habs[0]
    // and nothing is written past the array.
    habs[count++ % 16] = hab;
    return true;
  }
  int count = 0;
  pm::HAB habs[16]{};
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", config_.path().c_str(), 1);
    platform::testing::SetSystemProfilePath((config_.path() / "system" / "OS2SYS.INI").string());
    engine::ResetEngine();
    engine::SetHookServices({&desktop_, &poster_, &lock_});
  }
  // The engine was given pointers to the desktop, poster and lock members; this reset runs while
  // they still exist, because the fixture is destroyed after TearDown.
  void TearDown() override {
    engine::ResetEngine();
    platform::testing::SetSystemProfilePath("");
  }

  engine::DefinitionSet& Defs() { return engine::Engine().definitions; }
  std::filesystem::path ConfigPath() const { return config_.path(); }
  std::filesystem::path ProfileFile() const { return config_.path() / "quarvel" / "OS2" / "QUARVEL.INI"; }

  TempFolder config_;
  platform::SimDesktop desktop_;
  RecordingPoster poster_;
  RecordingLock lock_;
};

// Sets a name field of the definition set.
inline void SetName(engine::NameField& field, const std::string& text) {
  // Clearing the whole field first removes the tail of a longer earlier name. The copy stops one
  // byte short of the end, so an overlong text is cut and a terminating zero remains.
  field.fill('\0');
  text.copy(field.data(), field.size() - 1);
}

inline std::string NameOf(const engine::NameField& field) { return std::string(field.data()); }

}  // namespace quarvel::testing
