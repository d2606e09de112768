// The cases every binder must pass, run through the binding-sync capture over a stand-in
// engine and window list, against the binder's real desktop.
//
// Adding a binder: a file that implements ContractDesktop for its desktop and adds one
// line,
//   INSTANTIATE_TEST_SUITE_P(Name, BinderContract, ::testing::Values(&MakeNameDesktop));
// and its source added to binder_contract_tests in CMakeLists.txt.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/input/binding_sync/binder.h"

namespace quarvel::platform::input::testing {

// One desktop for one case, and what a user does on it. Key combinations are key table
// codes (scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04) of the letter keys A to E
// with Ctrl+Shift, or Alt.
class ContractDesktop {
 public:
  virtual ~ContractDesktop() = default;
  // Empty when the desktop runs; else why the case is skipped.
  virtual std::string Unavailable() = 0;
  // The binder under test. May be called again for a second binder on the same desktop.
  virtual std::unique_ptr<Binder> MakeBinder() = 0;
  // Has the user's own configuration hold this combination (before MakeBinder, or for
  // the next Reload).
  virtual void TakeByUser(std::uint16_t keyCode) = 0;
  // Types the combination as a user would; returns once the desktop has handled it.
  virtual void Press(std::uint16_t keyCode) = 0;
  // Reloads the desktop's configuration: it drops Quarvel's chords.
  virtual void Reload() = 0;
  // Enters and leaves a state in which the desktop's own bindings are another set (sway:
  // a mode other than the default), as a user would.
  virtual void EnterOtherMode() = 0;
  virtual void LeaveOtherMode() = 0;
};

using ContractDesktopFactory = std::unique_ptr<ContractDesktop> (*)();

class BinderContract : public ::testing::TestWithParam<ContractDesktopFactory> {
 protected:
  void SetUp() override {
    desktop_ = GetParam()();
    const std::string unavailable = desktop_->Unavailable();
    if (!unavailable.empty()) GTEST_SKIP() << unavailable;
  }
  std::unique_ptr<ContractDesktop> desktop_;
};

}  // namespace quarvel::platform::input::testing
