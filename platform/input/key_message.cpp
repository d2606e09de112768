/*
 * Translates between X key events and the engine's key messages. MakeKeyMessage turns an event
 * into a WM_CHAR message, and GrabModifiers turns a key table combination into X modifier bits.
 * Both rely on OwnFlag, because X reports the state before the event: a modifier's own bit is
 * added to its press and left out of its grab. No state is kept; the caller supplies the modifier
 * masks.
 */
#include "platform/input/key_message.h"

#include "platform/input/scan_codes.h"
#include "platform/pm/messages.h"

namespace quarvel::platform::input {

namespace {

constexpr std::uint8_t kScanLeftCtrl = 0x1D;
constexpr std::uint8_t kScanLeftShift = 0x2A;
constexpr std::uint8_t kScanRightShift = 0x36;
constexpr std::uint8_t kScanLeftAlt = 0x38;
constexpr std::uint8_t kScanCapsLock = 0x3A;
constexpr std::uint8_t kScanNumLock = 0x45;

constexpr std::uint16_t kKeyAlt = 0x01;
constexpr std::uint16_t kKeyCtrl = 0x02;
constexpr std::uint16_t kKeyShift = 0x04;

// The key flag a modifier key sets by being down.
pm::USHORT OwnFlag(std::uint8_t scanCode) {
  switch (VirtualKeyOf(scanCode)) {
    case pm::VK_SHIFT: return pm::KC_SHIFT;
    case pm::VK_CTRL: return pm::KC_CTRL;
    case pm::VK_ALT: return pm::KC_ALT;
    default: return 0;
  }
}

}  // namespace

pm::USHORT VirtualKeyOf(std::uint8_t scanCode) {
  switch (scanCode) {
    case kScanLeftShift:
    case kScanRightShift: return pm::VK_SHIFT;
    case kScanLeftCtrl:
    case kScanRightCtrl: return pm::VK_CTRL;
    case kScanLeftAlt: return pm::VK_ALT;
    case kScanCapsLock: return pm::VK_CAPSLOCK;
    case kScanNumLock: return pm::VK_NUMLOCK;
    default: return 0;
  }
}

pm::QMSG MakeKeyMessage(const KeyEvent& event, const ModifierMasks& masks) {
  pm::USHORT flags = 0;
  if ((event.state & masks.alt) != 0) flags |= pm::KC_ALT;
  if ((event.state & masks.control) != 0) flags |= pm::KC_CTRL;
  if ((event.state & masks.shift) != 0) flags |= pm::KC_SHIFT;
  // Only a press needs its own flag added; on release the state before the event already shows the
  // modifier as down.
  if (!event.release) flags |= OwnFlag(event.scanCode);
  if (event.release) flags |= pm::KC_KEYUP;

  pm::QMSG message{};
  message.msg = pm::WM_CHAR;
  // The low byte is the repeat count: scan code 0x1E gives 0x1E01.
  message.mp1 = pm::MpFrom2Short(flags, static_cast<pm::USHORT>((event.scanCode << 8) | 1));
  message.mp2 = pm::MpFrom2Short(0, VirtualKeyOf(event.scanCode));
  message.time = event.time;
  message.ptl = {event.rootX, event.rootY};
  return message;
}

std::uint16_t GrabModifiers(std::uint8_t scanCode, std::uint16_t keyCodeModifiers,
                            const ModifierMasks& masks) {
  std::uint16_t mods = 0;
  if ((keyCodeModifiers & kKeyAlt) != 0) mods |= masks.alt;
  if ((keyCodeModifiers & kKeyCtrl) != 0) mods |= masks.control;
  if ((keyCodeModifiers & kKeyShift) != 0) mods |= masks.shift;
  // Clearing comes after the translation, so it also removes a modifier the table asked for: right
  // Ctrl with Ctrl (0x5B, 0x02) gives 0, while A with Ctrl+Shift (0x06) gives 0x05 under the
  // default masks.
  switch (OwnFlag(scanCode)) {
    case pm::KC_SHIFT: mods &= static_cast<std::uint16_t>(~masks.shift); break;
    case pm::KC_CTRL: mods &= static_cast<std::uint16_t>(~masks.control); break;
    case pm::KC_ALT: mods &= static_cast<std::uint16_t>(~masks.alt); break;
    default: break;
  }
  return mods;
}

}  // namespace quarvel::platform::input
