#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include <filesystem>
#include <fstream>

#include "platform/input/sway/sway_chords.h"
#include "platform/input/sway/sway_commands.h"
#include "platform/input/sway/sway_config.h"
#include "tests/support/temp_folder.h"

namespace quarvel::platform::input {
namespace {

TEST(SwayChords, KeyCodesAreBoundByTheirPhysicalKey) {
  const struct {
    std::uint16_t keyCode;
    const char* name;
  } cases[] = {
      {0x2403, "Ctrl+Mod1+44"},    // J with Alt and Ctrl: evdev 36 + 8
      {0x0B06, "Ctrl+Shift+19"},   // the built-in view key
      {0x1C00, "36"},
      {0x3B01, "Mod1+67"},
      {0x5C02, "Ctrl+106"},        // keypad slash
      {0x6105, "Mod1+Shift+111"},  // navigation cluster: Up
      // Right Ctrl: sway sees the modifiers held before the key, so without its own Ctrl.
      {0x5B02, "105"},
      {0x5B03, "Mod1+105"},
      {0x5B06, "Shift+105"},
      {0x5401, "Mod1+107"},        // SysRq is Alt with the Print key
      {0xFF00, ""},                // no such key
  };
  for (const auto& c : cases) EXPECT_EQ(BindcodeName(c.keyCode), c.name) << std::hex << c.keyCode;
}

TEST(SwayConfig, BindingsFollowVariablesBlocksIncludesAndModes) {
  testing::TempFolder folder;
  const std::string root = folder.str();
  std::filesystem::create_directories(root + "/config.d");
  std::ofstream(root + "/config.d/10-keys") << "bindsym $mod+k exec included\n";
  std::ofstream(root + "/config.d/20-more") << "include ../deeper\n";
  std::ofstream(root + "/deeper") << "bindcode Ctrl+38 exec deeper\n";
  const UserBindings bindings = ReadUserBindings(
      "set $mod Mod4\n"
      "bindsym $mod+Return exec foot\n"
      "bindsym --no-repeat --to-code ctrl+alt+J exec x\n"
      "  # bindsym Ctrl+Mod1+k exec commented\n"
      "bindsym {\n"
      "  Ctrl+Shift+parenright exec in-a-block\n"
      "}\n"
      "mode \"resize\" {\n"
      "  bindsym Left resize shrink width 10px\n"
      "}\n"
      "input type:keyboard {\n"
      "  xkb_layout de\n"
      "}\n"
      "bindsym button3 kill\n"
      "include config.d/*\n",
      root + "/config");
  EXPECT_EQ(bindings.bySym, (std::set<Chord>{{kChordMod4, XKB_KEY_Return},
                                             {kChordCtrl | kChordShift, XKB_KEY_parenright},
                                             {kChordMod4, XKB_KEY_k}}));
  EXPECT_EQ(bindings.bySymToCode, (std::set<Chord>{{kChordCtrl | kChordAlt, XKB_KEY_j}}));
  EXPECT_EQ(bindings.byCode, (std::set<Chord>{{kChordCtrl, 38}}));
  EXPECT_EQ(bindings.layout.layout, "de");
}

// Which key table combinations a user's binding takes, whatever its spelling.
TEST(SwayConfig, AUserChordTakesTheKeysSwayWouldRunItFor) {
  const struct {
    const char* config;
    std::uint16_t keyCode;
    bool taken;
  } cases[] = {
      {"bindsym Ctrl+parenright exec x", 0x0B06, true},  // Ctrl+Shift+0: the shifted keysym
      {"bindsym Ctrl+Shift+0 exec x", 0x0B06, true},
      {"bindsym Ctrl+Shift+parenright exec x", 0x0B06, false},  // sway never runs it for it
      {"bindsym Ctrl+0 exec x", 0x0B06, false},
      {"bindcode Ctrl+Shift+19 exec x", 0x0B06, true},
      {"bindcode 105 exec x", 0x5B02, true},  // right Ctrl alone
      {"bindsym Ctrl+Shift+a exec x", 0x1E06, true},
      // German layout: the key right of T gives z.
      {"input * xkb_layout de\nbindsym Ctrl+z exec x", 0x1502, true},
      {"input * xkb_layout de\nbindsym Ctrl+z exec x", 0x2C02, false},
      // Two layouts: either group's keysym counts.
      {"input * xkb_layout us,de\nbindsym Ctrl+z exec x", 0x1502, true},
      {"input * xkb_layout us,de\nbindsym Ctrl+z exec x", 0x2C02, true},
  };
  for (const auto& c : cases) {
    const std::unique_ptr<UserChords> chords = UserChords::Create(ReadUserBindings(c.config, ""));
    ASSERT_NE(chords, nullptr);
    EXPECT_EQ(chords->Takes(c.keyCode), c.taken) << c.config << " / " << std::hex << c.keyCode;
  }
}

TEST(SwayBindingEvent, OnlyQuarvelsOwnBindingsCount) {
  const struct {
    const char* payload;
    int keyIndex;
  } cases[] = {
      {R"({"change":"run","binding":{"command":"nop quarvel:339"}})", 339},
      {R"({"change":"run","binding":{"command":"nop quarvel:446"}})", -1},
      {R"({"change":"run","binding":{"command":"nop quarvel:12x"}})", -1},
      {R"({"change":"run","binding":{"command":"exec foot"}})", -1},
      {R"({"change":"other","binding":{"command":"nop quarvel:1"}})", -1},
      {R"({"change":"run"})", -1},
      {"garbage", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(BoundKeyOfEvent(c.payload), c.keyIndex) << c.payload;
}

}  // namespace
}  // namespace quarvel::platform::input
