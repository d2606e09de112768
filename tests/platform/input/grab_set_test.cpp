// The grabs on a private X server, with the server as judge: another client tries to grab
// key combinations after us, and gets BadAccess exactly for the states our bound keys
// need, however they are held (one AnyModifier grab with exceptions per keycode when the
// whole table is bound).
#include "platform/input/grab_set.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hook/engine/key_table.h"
#include "platform/input/keyboard_info.h"
#include "tests/support/private_x_server.h"

namespace quarvel::platform::input {
namespace {

constexpr std::uint8_t kScanA = 0x1E;
constexpr std::uint8_t kScanF9 = 0x43;
constexpr std::uint8_t kScanLeftWin = 0x00;  // not in the table: stands for "no scan code"

BoundKeys AllKeys() {
  BoundKeys keys{};
  for (int i = 0; i < engine::kKeyCount; ++i) keys[static_cast<std::size_t>(i)] = engine::KeyTable[i];
  return keys;
}

class GrabSetOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    if (server_.display().empty()) GTEST_SKIP() << "Xvfb is not available";
    ours_ = xcb_connect(server_.display().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(ours_), 0);
    root_ = xcb_setup_roots_iterator(xcb_get_setup(ours_)).data->root;
    xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(ours_);
    masks_ = QueryModifierMasks(ours_, symbols);
    xcb_key_symbols_free(symbols);
    ASSERT_TRUE(EnableDetectableAutoRepeat(ours_)) << "XKB, which the key names need";
    ASSERT_TRUE(QueryKeyNames(ours_, names_));
    map_ = std::make_unique<ScanCodeMap>(&names_);
    grabs_ = std::make_unique<GrabSet>(ours_, root_, nullptr);
  }
  void TearDown() override {
    grabs_.reset();
    if (ours_ != nullptr) xcb_disconnect(ours_);
  }

  std::uint8_t Keycode(std::uint8_t scanCode) {
    if (scanCode == kScanLeftWin) return 133;  // Super_L on Xvfb's evdev keymap
    return map_->KeycodeOf(scanCode).value_or(0);
  }

  // For each (keycode, state), whether another client finds it taken, asked all at once.
  std::vector<bool> TakenForOthers(const std::vector<std::pair<std::uint8_t, std::uint16_t>>& probes) {
    xcb_connection_t* other = xcb_connect(server_.display().c_str(), nullptr);
    std::vector<xcb_void_cookie_t> cookies;
    for (const auto& [keycode, state] : probes) {
      cookies.push_back(xcb_grab_key_checked(other, 1, root_, state, keycode,
                                             XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    std::vector<bool> taken;
    for (const xcb_void_cookie_t& cookie : cookies) {
      xcb_generic_error_t* error = xcb_request_check(other, cookie);
      taken.push_back(error != nullptr);
      std::free(error);
    }
    xcb_disconnect(other);  // its grabs go with it
    return taken;
  }

  // Every state of the given keys, and whether the bound keys need it.
  void ExpectTakenExactlyAsNeeded(const BoundKeys& bound, std::initializer_list<std::uint8_t> scans) {
    std::set<std::pair<int, int>> needed;
    for (std::uint16_t keyCode : bound) {
      for (const KeyGrab& grab : GrabsFor(keyCode, *map_, masks_)) {
        needed.insert({grab.keycode, grab.modifiers});
      }
    }
    std::vector<std::pair<std::uint8_t, std::uint16_t>> probes;
    for (std::uint8_t scan : scans) {
      for (std::uint16_t state = 0; state < 256; ++state) probes.push_back({Keycode(scan), state});
    }
    const std::vector<bool> taken = TakenForOthers(probes);
    int neededCount = 0;
    for (std::size_t i = 0; i < probes.size(); ++i) {
      const bool need = needed.contains({probes[i].first, probes[i].second});
      neededCount += need ? 1 : 0;
      EXPECT_EQ(taken[i], need) << "keycode " << int{probes[i].first} << " state 0x" << std::hex
                                << probes[i].second;
    }
    EXPECT_GT(neededCount, 0) << "the probes cover some bound keys";
  }

  testing::PrivateXServer server_;
  xcb_connection_t* ours_ = nullptr;
  xcb_window_t root_ = XCB_NONE;
  ModifierMasks masks_;
  KeyNames names_{};
  std::unique_ptr<ScanCodeMap> map_;
  std::unique_ptr<GrabSet> grabs_;
};

TEST_F(GrabSetOnX, TheWholeTableTakesExactlyItsStatesInOneEntryPerKeycode) {
  const BoundKeys all = AllKeys();
  grabs_->Sync(all, *map_, masks_);
  // A, F9, and a key with no binding: every one of their 256 states judged by the server.
  // Ctrl+Shift+A is taken, Ctrl+Alt+Shift+A and Super+Ctrl+Shift+A are not.
  ExpectTakenExactlyAsNeeded(all, {kScanA, kScanF9, kScanLeftWin});
  std::set<std::uint8_t> keycodes;
  for (std::uint16_t keyCode : all) {
    for (const KeyGrab& grab : GrabsFor(keyCode, *map_, masks_)) keycodes.insert(grab.keycode);
  }
  EXPECT_LE(grabs_->Entries(), keycodes.size());

  grabs_->Sync(BoundKeys{}, *map_, masks_);
  EXPECT_EQ(grabs_->Entries(), 0u);
  const std::vector<bool> afterRelease = TakenForOthers({{Keycode(kScanA), 0x05}, {Keycode(kScanF9), 0}});
  EXPECT_EQ(afterRelease, (std::vector<bool>{false, false})) << "released for others";
}

TEST_F(GrabSetOnX, AStateAnotherClientHoldsIsReportedOnceAndTheKeysOtherStatesAreHeld) {
  xcb_connection_t* holder = xcb_connect(server_.display().c_str(), nullptr);
  const std::uint8_t a = Keycode(kScanA);
  xcb_generic_error_t* error = xcb_request_check(
      holder, xcb_grab_key_checked(holder, 1, root_, 0x05, a, XCB_GRAB_MODE_ASYNC,
                                   XCB_GRAB_MODE_ASYNC));  // Ctrl+Shift+A
  ASSERT_EQ(error, nullptr);

  const BoundKeys all = AllKeys();
  ::testing::internal::CaptureStderr();
  grabs_->Sync(all, *map_, masks_);
  grabs_->Sync(all, *map_, masks_);  // nothing new to report
  const std::string reports = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(reports,
            "quarvel: key index 355 (Ctrl+Shift+<AC01>) is already taken by another program; "
            "it stays with that program, the other hot keys work.\n");

  // Ctrl+Shift+A with Caps Lock, and Alt+A, are ours all the same; Ctrl+Alt+Shift+A is free.
  const std::vector<bool> taken =
      TakenForOthers({{a, 0x07}, {a, masks_.alt}, {a, 0x05 | masks_.alt}});
  EXPECT_EQ(taken, (std::vector<bool>{true, true, false}));
  xcb_disconnect(holder);
}

}  // namespace
}  // namespace quarvel::platform::input
