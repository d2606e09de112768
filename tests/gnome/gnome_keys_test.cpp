// The GNOME back end's texts: key table combinations as mutter accelerators (physical keys
// by keycode, whatever the layout), and the advice given when the extension does not run.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/gnome/extension_status.h"
#include "platform/input/gnome/accelerator.h"

namespace quarvel::platform {
namespace {

TEST(GnomeAccelerator, NamesThePhysicalKeyByItsKeycodeWithTheModifiers) {
  const struct {
    std::uint16_t code;
    const char* accelerator;
  } cases[] = {
      {0x2403, "<Control><Alt>0x2c"},   // J: evdev 36 + 8
      {0x1E04, "<Shift>0x26"},          // A
      {0x1507, "<Control><Alt><Shift>0x1d"},
      {0x5401, "<Alt>0x6b"},            // SysRq and Print are one key
      {0x5D00, "0x6b"},
      {0x5B02, "<Control>0x69"},        // right Ctrl as the key itself
      {0x6700, "0x75"},                 // Page Down, of the navigation cluster
      {0xFF03, ""},                     // no key has this scan code
      {0x0000, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(input::GnomeAccelerator(c.code), c.accelerator) << std::hex << c.code;
  }
}

TEST(ExtensionAdvice, EveryStateButEnabledGivesTheCommandAndTheNewLogin) {
  using gnome::ExtensionState;
  const std::string command = std::string("gnome-extensions enable ") + gnome::ExtensionUuid();
  EXPECT_EQ(gnome::ExtensionAdvice({ExtensionState::Enabled, ""}), "");
  for (ExtensionState state : {ExtensionState::Disabled, ExtensionState::NotLoaded,
                               ExtensionState::Missing, ExtensionState::Failed,
                               ExtensionState::NoShell}) {
    const std::string advice = gnome::ExtensionAdvice({state, "a reason"});
    EXPECT_NE(advice.find(command), std::string::npos) << advice;
    EXPECT_NE(advice.find("new login"), std::string::npos) << advice;
  }
  EXPECT_NE(gnome::ExtensionAdvice({ExtensionState::Failed, "TypeError: x"}).find("TypeError: x"),
            std::string::npos);
}

}  // namespace
}  // namespace quarvel::platform
