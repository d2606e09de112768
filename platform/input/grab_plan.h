// Which passive key grabs the root window needs, and the requests that take the grabs
// held to them. Free of X, so that the plans can be checked on their own.
//
// Grabs are kept per keycode as the set of exact modifier states held. The X server keeps
// a window's passive grabs in one list and scans it for every grab and release, so its
// cost grows with the square of the entries: 446 keys with 4 lock states each are 1,784
// entries and tens of milliseconds. A plan that grabs many keycodes anew therefore grabs
// each with AnyModifier and then releases the states it does not need: the server keeps
// such a grab as one entry with exceptions, and takes exactly the states left in it, so
// other programs can still grab, and receive, every other state of the key. The states
// that no key needs are released from all of them at once (AnyKey); the rest one by one.
// Small changes (the key definition dialog's) grab and release exact states.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/input/key_capture.h"
#include "platform/input/key_message.h"
#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

// A set of X modifier states (the 8 key-mask bits: Shift, Lock, Control, Mod1-Mod5).
using ModifierSet = std::bitset<256>;

// What this client holds on one keycode.
struct KeycodeGrabs {
  bool whole = false;       // one AnyModifier grab, with exceptions
  ModifierSet wholeCovers;  // the states that grab still takes
  ModifierSet exact;        // states grabbed one by one
  ModifierSet Held() const { return wholeCovers | exact; }
  std::size_t Entries() const { return (whole ? 1 : 0) + exact.count(); }
};

inline constexpr std::size_t kKeycodes = 256;
using HeldGrabs = std::array<KeycodeGrabs, kKeycodes>;
using WantedGrabs = std::array<ModifierSet, kKeycodes>;

struct GrabOp {
  enum class Kind {
    kGrabWhole,           // GrabKey(keycode, AnyModifier)
    kGrab,                // GrabKey(keycode, modifiers)
    kRelease,             // UngrabKey(keycode, modifiers)
    kReleaseWhole,        // UngrabKey(keycode, AnyModifier): everything on the keycode
    kReleaseEverywhere,   // UngrabKey(AnyKey, modifiers)
  };
  Kind kind;
  std::uint8_t keycode;    // unused for kReleaseEverywhere
  std::uint8_t modifiers;  // unused for the whole-keycode kinds
  friend bool operator==(const GrabOp&, const GrabOp&) = default;
};

// The states each keycode needs for the bound keys: every bound key code's combination
// with every combination of the mapped lock modifiers (see GrabsFor).
WantedGrabs WantedGrabsFor(const BoundKeys& bound, const ScanCodeMap& map,
                           const ModifierMasks& masks);

// The requests that take `held` to `wanted`, in the order they must be sent.
std::vector<GrabOp> PlanGrabs(const HeldGrabs& held, const WantedGrabs& wanted);

// What the server holds for us once `op` has been carried out (a grab that fails is
// undone by the caller).
void ApplyGrabOp(HeldGrabs& held, const GrabOp& op);

// Entries on the server's list of the root's passive grabs.
std::size_t GrabEntries(const HeldGrabs& held);

}  // namespace quarvel::platform::input
