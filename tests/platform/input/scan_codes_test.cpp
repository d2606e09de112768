// The scan-code table: the keycodes the server's key names give, the evdev fallback, the
// keys told apart by Alt, and keys the table must never claim.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>

#include "hook/engine/hook_dispatch.h"
#include "hook/engine/key_table.h"
#include "platform/input/grab_set.h"
#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {
namespace {

// The key names of Debian's evdev/pc105 keymap for the keys below, plus <LVL3> at 92.
KeyNames EvdevNames() {
  KeyNames names{};
  auto name = [&](int keycode, const char* text) {
    std::memcpy(names[static_cast<std::size_t>(keycode)].data(), text, std::strlen(text));
  };
  for (const ScanKey& key : ScanKeys()) name(key.evdevCode + 8, std::string(key.xkbName).c_str());
  name(92, "LVL3");
  return names;
}

struct KeyCase {
  std::uint8_t scanCode;
  std::uint8_t keycode;
  const char* key;
};

const KeyCase kKeys[] = {
    {0x01, 9, "Esc"},        {0x1E, 38, "A"},          {0x39, 65, "Space"},
    {0x46, 78, "Scroll Lock"}, {0x47, 79, "keypad 7"},  {0x53, 91, "keypad ."},
    {0x56, 94, "102nd key"}, {0x57, 95, "F11"},        {0x5A, 104, "keypad Enter"},
    {0x5B, 105, "right Ctrl"}, {0x5C, 106, "keypad /"}, {0x5D, 107, "Print Screen"},
    {0x5F, 127, "Pause"},    {0x60, 110, "Home"},      {0x61, 111, "Up"},
    {0x66, 116, "Down"},     {0x68, 118, "Insert"},    {0x69, 119, "Delete"},
};

TEST(ScanCodes, KeycodesFollowTheServersKeyNamesAndTheEvdevFallback) {
  const KeyNames names = EvdevNames();
  const ScanCodeMap byName(&names);
  const ScanCodeMap byEvdev(nullptr);
  for (const KeyCase& c : kKeys) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(byName.KeycodeOf(c.scanCode), c.keycode);
    EXPECT_EQ(byEvdev.KeycodeOf(c.scanCode), c.keycode);
    EXPECT_EQ(byName.ScanCodeOf(c.keycode, false), c.scanCode);
  }
}

TEST(ScanCodes, KeyNamesWinOverEvdevNumbering) {
  KeyNames names{};
  std::memcpy(names[200].data(), "AC01", 4);  // a keymap that puts A elsewhere
  const ScanCodeMap map(&names);
  EXPECT_EQ(map.KeycodeOf(0x1E), 200);
  EXPECT_EQ(map.ScanCodeOf(200, false), 0x1E);
  EXPECT_FALSE(map.KeycodeOf(0x10)) << "a key the keymap lacks has no keycode";
}

TEST(ScanCodes, PrintScreenReportsSysRqOnlyWithAlt) {
  const ScanCodeMap map(nullptr);
  EXPECT_EQ(map.ScanCodeOf(107, false), kScanPrint);
  EXPECT_EQ(map.ScanCodeOf(107, true), kScanSysRq);
  EXPECT_EQ(map.KeycodeOf(kScanSysRq), 107);
  EXPECT_EQ(map.ScanCodeOf(127, true), 0x5F) << "Pause stays Pause with any modifier";
}

TEST(ScanCodes, KeysWithoutAScanCodeAreNeverClaimed) {
  const KeyNames names = EvdevNames();
  const ScanCodeMap map(&names);
  for (int keycode : {92, 93, 108, 133, 134, 135}) {  // LVL3, unused, RAlt, Win, Menu
    SCOPED_TRACE(keycode);
    EXPECT_FALSE(map.ScanCodeOf(static_cast<std::uint8_t>(keycode), false));
    EXPECT_FALSE(map.ScanCodeOf(static_cast<std::uint8_t>(keycode), true));
  }
}

// Every combination of the engine's key table is grabbed, with grabs no other combination
// shares, and a press that fires one of its grabs is judged by the hook as that same key
// index: the grab side and the message side agree.
TEST(ScanCodes, EveryTableKeyIsGrabbedAndDecodedAsItself) {
  const KeyNames names = EvdevNames();
  const ScanCodeMap map(&names);
  const ModifierMasks masks;
  std::map<std::pair<int, int>, int> owner;
  for (int index = 0; index < engine::kKeyCount; ++index) {
    SCOPED_TRACE(testing::Message() << "key index " << index);
    const std::vector<KeyGrab> grabs = GrabsFor(engine::KeyTable[index], map, masks);
    ASSERT_FALSE(grabs.empty());
    for (const KeyGrab& grab : grabs) {
      const auto [it, fresh] = owner.insert({{grab.keycode, grab.modifiers}, index});
      EXPECT_TRUE(fresh) << "shares a grab with key index " << it->second;
      const auto scan = map.ScanCodeOf(grab.keycode, (grab.modifiers & masks.alt) != 0);
      ASSERT_TRUE(scan);
      const pm::QMSG message = MakeKeyMessage({*scan, false, grab.modifiers}, masks);
      EXPECT_EQ(engine::PressedKeyIndex(message), index);
    }
  }
}

TEST(ScanCodes, EveryBindingIsGrabbedWithEachLockCombination) {
  const ScanCodeMap map(nullptr);
  ModifierMasks masks;
  masks.scrollLock = 0x20;  // Mod3, where some keymaps put Scroll Lock
  const std::vector<KeyGrab> grabs = GrabsFor(0x1E06, map, masks);  // Ctrl+Shift+A
  std::set<int> modifiers;
  for (const KeyGrab& grab : grabs) modifiers.insert(grab.modifiers);
  EXPECT_EQ(modifiers, (std::set<int>{0x05, 0x07, 0x15, 0x17, 0x25, 0x27, 0x35, 0x37}));

  masks.scrollLock = 0;  // Xvfb: Scroll Lock is on no modifier
  EXPECT_EQ(GrabsFor(0x1E06, map, masks).size(), 4u);
  const KeyNames empty{};
  EXPECT_TRUE(GrabsFor(0x1E06, ScanCodeMap(&empty), masks).empty())
      << "a key the keymap does not have is never grabbed";
}

}  // namespace
}  // namespace quarvel::platform::input
