// The WM_CHAR messages built from X key events, checked through the engine's own decoding
// rules: what the hook will see as flags, scan code and virtual key.
#include <gtest/gtest.h>

#include "platform/input/key_message.h"
#include "platform/pm/messages.h"

namespace quarvel::platform::input {
namespace {

// Runs each table row through MakeKeyMessage and unpacks mp1 and mp2 to compare flags, repeat
// count, scan code and virtual key. A second test moves Alt to another modifier bit. The last
// checks GrabModifiers, which maps a binding's scan code and modifier bits to an X mask instead.
// These constants are the X state bits that the events and masks share.
constexpr std::uint16_t kShift = 0x01, kLock = 0x02, kControl = 0x04, kMod1 = 0x08, kMod2 = 0x10;

struct MessageCase {
  const char* what;
  KeyEvent event;
  pm::USHORT flags;       // expected key flags
  pm::USHORT virtualKey;  // expected virtual key
};

// X reports the modifier state from just before an event, so a press of left Ctrl arrives with
// state 0 and its KC_CTRL has to come from scan code 0x1D.
const MessageCase kCases[] = {
    {"plain A", {0x1E, false, 0}, 0, 0},
    {"Ctrl+Shift+A", {0x1E, false, kControl | kShift}, pm::KC_CTRL | pm::KC_SHIFT, 0},
    {"Alt+F4", {0x3E, false, kMod1}, pm::KC_ALT, 0},
    {"locks do not show", {0x1E, false, kLock | kMod2 | kControl}, pm::KC_CTRL, 0},
    {"release", {0x1E, true, kControl}, pm::KC_CTRL | pm::KC_KEYUP, 0},
    {"right Ctrl alone carries Ctrl", {0x5B, false, 0}, pm::KC_CTRL, pm::VK_CTRL},
    {"right Ctrl with Alt", {0x5B, false, kMod1}, pm::KC_CTRL | pm::KC_ALT, pm::VK_CTRL},
    {"left Ctrl is VK_CTRL", {0x1D, false, 0}, pm::KC_CTRL, pm::VK_CTRL},
    {"left Shift", {0x2A, false, 0}, pm::KC_SHIFT, pm::VK_SHIFT},
    {"left Alt", {0x38, false, 0}, pm::KC_ALT, pm::VK_ALT},
    {"Caps Lock", {0x3A, false, 0}, 0, pm::VK_CAPSLOCK},
    {"Num Lock", {0x45, false, 0}, 0, pm::VK_NUMLOCK},
};

TEST(KeyMessage, FlagsScanCodeAndVirtualKey) {
  const ModifierMasks masks;
  for (const MessageCase& c : kCases) {
    SCOPED_TRACE(c.what);
    const pm::QMSG message = MakeKeyMessage(c.event, masks);
    EXPECT_EQ(message.msg, pm::WM_CHAR);
    EXPECT_EQ(pm::Short1FromMp(message.mp1), c.flags);
    EXPECT_EQ(pm::Char4FromMp(message.mp1), c.event.scanCode);
    EXPECT_EQ((message.mp1 >> 16) & 0xFF, 1u) << "repeat count";
    EXPECT_EQ(pm::Short2FromMp(message.mp2), c.virtualKey);
  }
}

TEST(KeyMessage, AltFollowsTheServersAltModifier) {
  ModifierMasks masks;
  masks.alt = 0x40;  // Alt on Mod3
  EXPECT_EQ(pm::Short1FromMp(MakeKeyMessage({0x1E, false, 0x40}, masks).mp1), pm::KC_ALT);
  EXPECT_EQ(pm::Short1FromMp(MakeKeyMessage({0x1E, false, kMod1}, masks).mp1), 0);
}

// The second argument uses the binding's own bits, 1 Alt, 2 Ctrl and 4 Shift, not X's: 0x06 on A
// becomes 0x04 | 0x01. On right Ctrl (0x5B) the Ctrl bit is dropped, so 0x03 leaves only Mod1.
TEST(KeyMessage, GrabModifiersLeaveOutTheKeysOwnModifier) {
  const ModifierMasks masks;
  EXPECT_EQ(GrabModifiers(0x1E, 0x06, masks), kControl | kShift);
  EXPECT_EQ(GrabModifiers(0x5B, 0x02, masks), 0) << "right Ctrl alone";
  EXPECT_EQ(GrabModifiers(0x5B, 0x03, masks), kMod1);
  EXPECT_EQ(GrabModifiers(0x5B, 0x06, masks), kShift);
}

}  // namespace
}  // namespace quarvel::platform::input
