#include "platform/input/grab_set.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quarvel::platform::input {

namespace {

constexpr std::uint8_t kBadAccess = 10;
// A batch the server carries out in about a millisecond, even the AnyKey releases that
// touch every grab held.
constexpr std::size_t kBatchRequests = 64;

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

std::uint16_t OwnerKey(std::uint8_t keycode, std::uint8_t state) {
  return static_cast<std::uint16_t>(keycode << 8 | state);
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

void GrabSet::Plan(const BoundKeys& bound, const ScanCodeMap& map, const ModifierMasks& masks) {
  bound_ = bound;
  wanted_ = WantedGrabsFor(bound, map, masks);
  owner_.clear();
  for (int index = 0; index < kBindableKeys; ++index) {
    const std::uint16_t keyCode = bound[static_cast<std::size_t>(index)];
    if (keyCode == 0) continue;
    for (const KeyGrab& grab : GrabsFor(keyCode, map, masks)) {
      owner_.try_emplace(OwnerKey(grab.keycode, static_cast<std::uint8_t>(grab.modifiers)),
                         index);
    }
  }
  ops_ = PlanGrabs(held_, wanted_);
  next_ = 0;
}

void GrabSet::Send(const GrabOp& op, std::vector<Sent>& checks) {
  switch (op.kind) {
    case GrabOp::Kind::kGrabWhole:
    case GrabOp::Kind::kGrab: {
      const std::uint16_t modifiers =
          op.kind == GrabOp::Kind::kGrabWhole ? std::uint16_t{XCB_MOD_MASK_ANY} : op.modifiers;
      checks.push_back({op, xcb_grab_key_checked(connection_, 1, root_, modifiers, op.keycode,
                                                 XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_SYNC)});
      break;
    }
    case GrabOp::Kind::kRelease: xcb_ungrab_key(connection_, op.keycode, root_, op.modifiers); break;
    case GrabOp::Kind::kReleaseWhole:
      xcb_ungrab_key(connection_, op.keycode, root_, XCB_MOD_MASK_ANY);
      break;
    case GrabOp::Kind::kReleaseEverywhere:
      xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, op.modifiers);
      break;
  }
  ApplyGrabOp(held_, op);
}

void GrabSet::SendBatch() {
  std::vector<Sent> checks;
  const std::size_t end = std::min(next_ + kBatchRequests, ops_.size());
  for (; next_ < end; ++next_) Send(ops_[next_], checks);
  // Once this is answered the server has carried out the whole batch; released keys then
  // reach the focused program, and the checks below no longer wait.
  std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  for (const Sent& sent : checks) {
    xcb_generic_error_t* error = xcb_request_check(connection_, sent.cookie);
    if (error == nullptr) continue;
    Failed(sent.op, *error);
    std::free(error);
  }
}

void GrabSet::Sync(const BoundKeys& bound, const ScanCodeMap& map, const ModifierMasks& masks) {
  Plan(bound, map, masks);
  while (Busy()) SendBatch();
}

void GrabSet::Failed(const GrabOp& op, const xcb_generic_error_t& error) {
  if (op.kind == GrabOp::Kind::kGrabWhole) {
    // Another client holds some state of the key: the whole grab was not made (what its
    // exceptions released applied to our exact grabs alone). Grab the states still
    // missing one by one, so that only those the other client holds are lost, each
    // reported.
    KeycodeGrabs& key = held_[op.keycode];
    key.whole = false;
    key.wholeCovers.reset();
    const ModifierSet states = wanted_[op.keycode] & ~key.exact;
    for (std::size_t m = 0; m < states.size(); ++m) {
      if (states[m]) {
        ops_.push_back({GrabOp::Kind::kGrab, op.keycode, static_cast<std::uint8_t>(m)});
      }
    }
    return;
  }
  held_[op.keycode].exact.reset(op.modifiers);
  auto owner = owner_.find(OwnerKey(op.keycode, op.modifiers));
  if (owner != owner_.end()) Report(owner->second, error.error_code);
}

void GrabSet::Report(int keyIndex, std::uint8_t errorCode) {
  const auto i = static_cast<std::size_t>(keyIndex);
  if (reported_[i]) return;
  reported_[i] = true;
  const std::string name = Describe(keyIndex, bound_[i]);
  if (errorCode == kBadAccess) {
    std::fprintf(stderr, "quarvel: %s is already taken by another program; it stays with "
                         "that program, the other hot keys work.\n", name.c_str());
  } else {
    std::fprintf(stderr, "quarvel: %s cannot be captured (X error %u).\n", name.c_str(),
                 static_cast<unsigned>(errorCode));
  }
}

void GrabSet::ReleaseAll() {
  xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
  xcb_flush(connection_);
  held_ = {};
  ops_.clear();
  next_ = 0;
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
