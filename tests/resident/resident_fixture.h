// Runs the resident program's start-up on Qt's offscreen platform, with its own
// configuration and runtime folders, a hook that only records, and message boxes recorded
// instead of shown.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hook/engine/engine_state.h"
#include "platform/win/win_testing.h"
#include "resident/hook_installer.h"
#include "resident/resident_state.h"

namespace quarvel::resident::testing {

class RecordingHook final : public HookInstaller {
 public:
  void Install(pm::HAB) override { ++installs; }
  // What the engine holds when the keys are to be in force.
  void DefinitionsRead() override {
    const engine::EngineLockGuard guard(engine::EngineLock());
    definitionsRead.push_back(engine::Engine().definitions);
  }
  void Release() override { ++releases; }
  int installs = 0;
  int releases = 0;
  std::vector<engine::DefinitionSet> definitionsRead;
};

class ResidentTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs the start-up with these arguments; the result of StartResident.
  bool Start(std::vector<const char*> args = {});
  // Delivers every posted message.
  static void Pump();
  // The posts recorded so far to `hwnd` with `msg`.
  static std::vector<platform::win::testing::Post> PostsOf(pm::HWND hwnd, pm::ULONG msg);

  RecordingHook hook_;
  std::string folder_;
  bool started_ = false;
};

}  // namespace quarvel::resident::testing
