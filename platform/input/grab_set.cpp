#include "platform/input/grab_set.h"

#include <cstdio>
#include <cstdlib>

namespace quarvel::platform::input {

namespace {

constexpr std::uint8_t kBadAccess = 10;

struct PendingGrab {
  int keyIndex;
  xcb_void_cookie_t cookie;
};

// Every combination of the distinct, non-zero lock masks, 0 included.
std::vector<std::uint16_t> LockCombinations(const ModifierMasks& masks) {
  std::vector<std::uint16_t> locks;
  for (std::uint16_t mask : {masks.lock, masks.numLock, masks.scrollLock}) {
    bool known = mask == 0;
    for (std::uint16_t seen : locks) known |= seen == mask;
    if (!known) locks.push_back(mask);
  }
  std::vector<std::uint16_t> combinations;
  for (unsigned subset = 0; subset < (1u << locks.size()); ++subset) {
    std::uint16_t combined = 0;
    for (std::size_t i = 0; i < locks.size(); ++i) {
      if ((subset & (1u << i)) != 0) combined = static_cast<std::uint16_t>(combined | locks[i]);
    }
    combinations.push_back(combined);
  }
  return combinations;
}

}  // namespace

std::vector<KeyGrab> GrabsFor(std::uint16_t keyCode, const ScanCodeMap& map,
                              const ModifierMasks& masks) {
  const auto scanCode = static_cast<std::uint8_t>(keyCode >> 8);
  const std::optional<std::uint8_t> keycode = map.KeycodeOf(scanCode);
  if (keyCode == 0 || !keycode) return {};
  const std::uint16_t base = GrabModifiers(scanCode, keyCode & 0x07, masks);
  // A modifier key (right Ctrl) is the same combination whether or not its modifier is
  // already down through the other key of its kind (left Ctrl held).
  std::vector<std::uint16_t> bases = {base};
  const std::uint16_t own = static_cast<std::uint16_t>(
      GrabModifiers(0, keyCode & 0x07, masks) & ~base);
  if (own != 0) bases.push_back(static_cast<std::uint16_t>(base | own));
  std::vector<KeyGrab> grabs;
  for (std::uint16_t mods : bases) {
    for (std::uint16_t locks : LockCombinations(masks)) {
      grabs.push_back({*keycode, static_cast<std::uint16_t>(mods | locks)});
    }
  }
  return grabs;
}

GrabSet::GrabSet(xcb_connection_t* connection, xcb_window_t root, KeyNameLookup keyName)
    : connection_(connection), root_(root), keyName_(std::move(keyName)) {}

void GrabSet::Sync(const BoundKeys& wanted, const ScanCodeMap& map, const ModifierMasks& masks) {
  std::vector<PendingGrab> pending;
  bool released = false;
  for (int index = 0; index < kBindableKeys; ++index) {
    const auto i = static_cast<std::size_t>(index);
    if (wanted[i] == held_[i]) continue;
    released = released || held_[i] != 0;
    for (const KeyGrab& grab : GrabsFor(held_[i], map, masks)) {
      xcb_ungrab_key(connection_, grab.keycode, root_, grab.modifiers);
    }
    for (const KeyGrab& grab : GrabsFor(wanted[i], map, masks)) {
      pending.push_back({index, xcb_grab_key_checked(connection_, 1, root_, grab.modifiers,
                                                     grab.keycode, XCB_GRAB_MODE_ASYNC,
                                                     XCB_GRAB_MODE_SYNC)});
    }
    held_[i] = wanted[i];
  }
  // All grabs are in flight; the first check waits once for the lot.
  for (const PendingGrab& grab : pending) {
    xcb_generic_error_t* error = xcb_request_check(connection_, grab.cookie);
    if (error == nullptr) continue;
    const auto i = static_cast<std::size_t>(grab.keyIndex);
    if (!reported_[i]) {
      reported_[i] = true;
      const std::string name = Describe(grab.keyIndex, held_[i]);
      if (error->error_code == kBadAccess) {
        std::fprintf(stderr, "quarvel: %s is already taken by another program; it stays with "
                             "that program, the other hot keys work.\n", name.c_str());
      } else {
        std::fprintf(stderr, "quarvel: %s cannot be captured (X error %u).\n", name.c_str(),
                     static_cast<unsigned>(error->error_code));
      }
    }
    std::free(error);
  }
  if (pending.empty() && released) {
    // Only releases: a round trip, so that once this returns the server has let the keys
    // go and their next press reaches the focused program (the checks above are one).
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  xcb_flush(connection_);
}

void GrabSet::ReleaseAll() {
  xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
  xcb_flush(connection_);
  held_.fill(0);
}

std::string GrabSet::Describe(int keyIndex, std::uint16_t keyCode) const {
  std::string name = keyName_ ? keyName_(keyIndex) : std::string();
  if (!name.empty()) return "the key " + name;
  std::string combination;
  if ((keyCode & 0x01) != 0) combination += "Alt+";
  if ((keyCode & 0x02) != 0) combination += "Ctrl+";
  if ((keyCode & 0x04) != 0) combination += "Shift+";
  const ScanKey* key = FindScanKey(static_cast<std::uint8_t>(keyCode >> 8));
  combination += "<";
  combination += key != nullptr ? std::string(key->xkbName) : std::string("?");
  combination += ">";
  return "key index " + std::to_string(keyIndex) + " (" + combination + ")";
}

}  // namespace quarvel::platform::input
