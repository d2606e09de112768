// The chords KWin reports for the key table's combinations, in the layouts KWin may run
// with: each case names a physical key and what KGlobalAccel must be told for it.
#include "platform/input/kde/kde_chords.h"

#include <QtCore/qnamespace.h>
#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdlib>
#include <string>

namespace quarvel::platform::input {
namespace {

constexpr int kCtrl = Qt::ControlModifier;
constexpr int kAlt = Qt::AltModifier;
constexpr int kShift = Qt::ShiftModifier;
constexpr int kKeypad = Qt::KeypadModifier;

// Key codes: scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04.
constexpr std::uint16_t kCtrlAlt = 0x03;
constexpr std::uint16_t kCtrlShift = 0x06;

struct ChordCase {
  const char* layout;
  bool keypadModifier;  // KWin 6
  std::uint16_t keyCode;
  int chord;  // 0: the key has no chord
  const char* name;
};

class KdeChordsTest : public ::testing::TestWithParam<ChordCase> {};

TEST_P(KdeChordsTest, NamesThePhysicalKeyAsKWinReportsIt) {
  const ChordCase& c = GetParam();
  const auto chords = KdeChords::FromNames(c.layout, nullptr, c.keypadModifier);
  ASSERT_NE(chords, nullptr);
  EXPECT_EQ(chords->ChordOf(c.keyCode), c.chord) << std::hex << "key code 0x" << c.keyCode;
  EXPECT_EQ(chords->NameOf(c.keyCode), c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, KdeChordsTest,
    ::testing::Values(
        // US: a letter keeps its Shift; a Shift that chose the level does not count.
        ChordCase{"us", false, 0x2400 | kCtrlAlt, kCtrl | kAlt | Qt::Key_J, "Ctrl+Alt+J"},
        ChordCase{"us", false, 0x1E00 | kCtrlShift, kCtrl | kShift | Qt::Key_A, "Ctrl+Shift+A"},
        ChordCase{"us", false, 0x0200 | kCtrlShift, kCtrl | Qt::Key_Exclam, "Ctrl+!"},
        ChordCase{"us", false, 0x0B00 | kCtrlShift, kCtrl | Qt::Key_ParenRight, "Ctrl+)"},
        ChordCase{"us", false, 0x0F00 | kCtrlShift, kCtrl | Qt::Key_Backtab, "Ctrl+ISO_Left_Tab"},
        ChordCase{"us", false, 0x3E01, kAlt | Qt::Key_F4, "Alt+F4"},
        ChordCase{"us", false, 0x3900 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Space, "Ctrl+Alt+ "},
        ChordCase{"us", false, 0x6000 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Home, "Ctrl+Alt+Home"},
        // Ctrl+Alt+F1 switches the virtual terminal: there is no shortcut to bind.
        ChordCase{"us", false, 0x3B00 | kCtrlAlt, 0, ""},
        // Right Ctrl alone: KGlobalAccel would take every Ctrl press for it.
        ChordCase{"us", false, 0x5B02, 0, ""},
        // The keypad (Num Lock off): KWin 5 reports the navigation key, KWin 6 marks it.
        ChordCase{"us", false, 0x4700 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Home, "Ctrl+Alt+KP_Home"},
        ChordCase{"us", true, 0x4700 | kCtrlAlt, kCtrl | kAlt | kKeypad | Qt::Key_Home,
                  "Ctrl+Alt+Num+KP_Home"},
        // German: the keys keep their places, the chords follow what the keys give.
        ChordCase{"de", false, 0x2C00 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Y, "Ctrl+Alt+Y"},
        ChordCase{"de", false, 0x1500 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Z, "Ctrl+Alt+Z"},
        ChordCase{"de", false, 0x0B00 | kCtrlShift, kCtrl | Qt::Key_Equal, "Ctrl+="},
        ChordCase{"de", false, 0x1A00 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Udiaeresis, "Ctrl+Alt+Ü"},
        ChordCase{"de", false, 0x2900 | kCtrlAlt, kCtrl | kAlt | Qt::Key_Dead_Circumflex,
                  "Ctrl+Alt+dead_circumflex"},
        // A Cyrillic layout first: with a modifier held, the Latin letter of the next layout.
        ChordCase{"ru,us", false, 0x2400 | kCtrlAlt, kCtrl | kAlt | Qt::Key_J, "Ctrl+Alt+J"}));

// The keymap text of the layouts, in the form KWin hands its clients.
std::string KeymapText(const char* layouts) {
  xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  xkb_rule_names names{};
  names.layout = layouts;
  xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
  char* text =
      keymap != nullptr ? xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1) : nullptr;
  std::string result = text != nullptr ? text : "";
  std::free(text);
  if (keymap != nullptr) xkb_keymap_unref(keymap);
  xkb_context_unref(context);
  return result;
}

TEST(KdeChordsKeymapTest, TheLayoutInForceChoosesTheChord) {
  const std::string text = KeymapText("us,de");
  ASSERT_FALSE(text.empty());
  const auto us = KdeChords::FromKeymap(text, 0, false);
  const auto de = KdeChords::FromKeymap(text, 1, false);
  ASSERT_NE(us, nullptr);
  ASSERT_NE(de, nullptr);
  EXPECT_EQ(us->ChordOf(0x2C00 | kCtrlAlt), kCtrl | kAlt | Qt::Key_Z);
  EXPECT_EQ(de->ChordOf(0x2C00 | kCtrlAlt), kCtrl | kAlt | Qt::Key_Y);
  // A layout the keymap lacks falls back to the first.
  EXPECT_EQ(KdeChords::FromKeymap(text, 7, false)->ChordOf(0x2C00 | kCtrlAlt),
            kCtrl | kAlt | Qt::Key_Z);
}

TEST(KdeChordsKeymapTest, KeysThatNameTheSameChordGiveItToTheFirst) {
  BoundKeys keys{};
  keys[10] = 0x6000 | kCtrlAlt;  // Home
  keys[20] = 0x4700 | kCtrlAlt;  // keypad 7, Home with Num Lock off
  keys[30] = 0x2400 | kCtrlAlt;
  const auto kwin5 = KdeChords::FromNames("us", nullptr, false);
  const auto kwin6 = KdeChords::FromNames("us", nullptr, true);
  ASSERT_NE(kwin5, nullptr);
  ASSERT_NE(kwin6, nullptr);
  const auto five = kwin5->ChordsOf(keys);
  EXPECT_EQ(five[10], kCtrl | kAlt | Qt::Key_Home);
  EXPECT_EQ(five[20], 0);
  EXPECT_EQ(five[30], kCtrl | kAlt | Qt::Key_J);
  EXPECT_NE(kwin6->ChordsOf(keys)[20], 0);
}

TEST(KdeChordsKeymapTest, AKeymapTextThatDoesNotCompileGivesNoChords) {
  EXPECT_EQ(KdeChords::FromKeymap("xkb_keymap { nonsense", 0, false), nullptr);
}

}  // namespace
}  // namespace quarvel::platform::input
