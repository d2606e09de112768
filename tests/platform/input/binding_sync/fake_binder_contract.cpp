// The contract on the in-memory desktop.
#include "tests/platform/input/binding_sync/binder_contract.h"
#include "tests/platform/input/binding_sync/fake_chord_desktop.h"

namespace quarvel::platform::input::testing {
namespace {

// Binders made here refer to desktop_, so they must be gone before this object is. A second binder
// meets the chords the first left bound, which is how a missing release shows.
class FakeContractDesktop final : public ContractDesktop {
 public:
  std::string Unavailable() override { return ""; }
  std::unique_ptr<Binder> MakeBinder() override { return desktop_.MakeBinder(); }
  void TakeByUser(std::uint16_t keyCode) override { desktop_.TakeByUser(keyCode); }
  void Press(std::uint16_t keyCode) override { desktop_.Press(keyCode); }
  void Reload() override { desktop_.Reload(); }
  void EnterOtherMode() override { desktop_.EnterOtherMode(); }
  void LeaveOtherMode() override { desktop_.LeaveOtherMode(); }

 private:
  FakeChordDesktop desktop_;
};

std::unique_ptr<ContractDesktop> MakeFakeDesktop() { return std::make_unique<FakeContractDesktop>(); }

}  // namespace

// Passes the factory, not a desktop: SetUp calls it, so each case starts with nothing bound.
INSTANTIATE_TEST_SUITE_P(Fake, BinderContract, ::testing::Values(&MakeFakeDesktop));

}  // namespace quarvel::platform::input::testing
