// The contract on a private headless sway, keys pressed through a virtual keyboard with
// the US layout.
#include <map>
#include <vector>

#include "platform/input/sway/sway_binder.h"
#include "tests/platform/input/binding_sync/binder_contract.h"
#include "tests/support/private_sway.h"
#include "tests/support/virtual_keyboard.h"

namespace quarvel::platform::input::testing {
namespace {

// The contract's letter keys: scan code (here also the evdev code) and US name.
const std::map<std::uint8_t, const char*> kLetters = {
    {0x1E, "a"}, {0x30, "b"}, {0x2E, "c"}, {0x20, "d"}, {0x12, "e"}};

class SwayContractDesktop final : public ContractDesktop {
 public:
  std::string Unavailable() override {
    Launch();
    return sway_->Running() && keyboard_ != nullptr ? "" : "no headless sway: " + why_;
  }

  std::unique_ptr<Binder> MakeBinder() override {
    Launch();
    binderMade_ = true;
    return MakeSwayBinder();
  }

  void TakeByUser(std::uint16_t keyCode) override {
    user_.push_back("bindsym " + Chord(keyCode) + " nop the user's own\n");
    if (sway_ == nullptr) return;
    sway_->WriteConfig(Config());  // read at the next reload, the test's or this one
    if (!binderMade_) sway_->Command("reload");
  }

  void Press(std::uint16_t keyCode) override {
    std::vector<std::uint32_t> modifiers;
    if ((keyCode & 0x02) != 0) modifiers.push_back(quarvel::testing::kEvdevLeftCtrl);
    if ((keyCode & 0x04) != 0) modifiers.push_back(quarvel::testing::kEvdevLeftShift);
    if ((keyCode & 0x01) != 0) modifiers.push_back(quarvel::testing::kEvdevLeftAlt);
    keyboard_->Tap(keyCode >> 8, modifiers);
  }

  void Reload() override { sway_->Command("reload"); }
  void EnterOtherMode() override { sway_->Command("mode other"); }
  void LeaveOtherMode() override { sway_->Command("mode default"); }

 private:
  static std::string Chord(std::uint16_t keyCode) {
    std::string chord;
    if ((keyCode & 0x02) != 0) chord += "Ctrl+";
    if ((keyCode & 0x01) != 0) chord += "Mod1+";
    if ((keyCode & 0x04) != 0) chord += "Shift+";
    return chord + kLetters.at(static_cast<std::uint8_t>(keyCode >> 8));
  }

  std::string Config() const {
    std::string config = "mode \"other\" {\n  bindsym Escape mode default\n}\n";
    for (const std::string& line : user_) config += line;
    return config;
  }

  // sway starts with the user's chords as configured so far.
  void Launch() {
    if (sway_ != nullptr) return;
    sway_ = std::make_unique<quarvel::testing::PrivateSway>(Config());
    if (!sway_->Running()) {
      why_ = sway_->Error();
      return;
    }
    sway_->Use();
    keyboard_ = quarvel::testing::VirtualKeyboard::Connect(nullptr, {}, &why_);
    // sway takes a new keyboard's keymap with its first key: one that binds nothing.
    if (keyboard_ != nullptr) keyboard_->Tap(quarvel::testing::kEvdevLeftShift);
  }

  std::vector<std::string> user_;
  bool binderMade_ = false;
  std::unique_ptr<quarvel::testing::PrivateSway> sway_;
  std::unique_ptr<quarvel::testing::VirtualKeyboard> keyboard_;
  std::string why_;
};

std::unique_ptr<ContractDesktop> MakeSwayDesktop() { return std::make_unique<SwayContractDesktop>(); }

}  // namespace

INSTANTIATE_TEST_SUITE_P(Sway, BinderContract, ::testing::Values(&MakeSwayDesktop));

}  // namespace quarvel::platform::input::testing
