#include <gtest/gtest.h>

#include <xkbcommon/xkbcommon.h>

#include "platform/input/sway/sway_commands.h"
#include "platform/input/sway/sway_chords.h"

namespace quarvel::platform::input {
namespace {

class SwayChords : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests name keys in the US layout, whatever the machine's defaults say.
    setenv("XKB_DEFAULT_LAYOUT", "us", 1);
    unsetenv("XKB_DEFAULT_VARIANT");
    unsetenv("XKB_DEFAULT_OPTIONS");
    names_ = ChordNames::Create();
    ASSERT_NE(names_, nullptr);
  }
  std::unique_ptr<ChordNames> names_;
};

TEST_F(SwayChords, KeyCodesAreNamedAsBindsymWritesThem) {
  const struct {
    std::uint16_t keyCode;
    const char* name;
  } cases[] = {
      {0x2403, "Ctrl+Mod1+j"},      // J with Alt and Ctrl
      {0x0B06, "Ctrl+Shift+0"},     // the built-in view key: the digit, not ")"
      {0x1C00, "Return"},
      {0x3B01, "Mod1+F1"},
      {0x5C02, "Ctrl+KP_Divide"},
      {0x6105, "Mod1+Shift+Up"},    // navigation cluster
      {0x5B02, "Ctrl+Control_R"},   // right Ctrl alone
      {0xFF00, ""},                 // no such key
  };
  for (const auto& c : cases) {
    EXPECT_EQ(names_->NameOf(c.keyCode), c.name) << std::hex << c.keyCode;
  }
}

TEST_F(SwayChords, ConfiguredChordsFollowVariablesCaseAndModes) {
  const std::set<Chord> chords = ConfiguredChords(
      "set $mod Mod4\n"
      "bindsym $mod+Return exec foot\n"
      "bindsym --no-repeat --to-code ctrl+alt+J exec x\n"
      "  # bindsym Ctrl+Mod1+k exec commented\n"
      "bindcode 36 exec y\n"
      "mode \"resize\" {\n"
      "  bindsym Left resize shrink width 10px\n"
      "}\n"
      "bindsym button3 kill\n");
  const std::set<Chord> wanted = {
      {kChordMod4, XKB_KEY_Return},
      {kChordCtrl | kChordAlt, XKB_KEY_j},
  };
  EXPECT_EQ(chords, wanted);
  EXPECT_EQ(names_->ChordOf(0x2403), (Chord{kChordCtrl | kChordAlt, XKB_KEY_j}));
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
