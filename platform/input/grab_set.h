// The passive key grabs on the root window: every bound key combination in every
// combination of the mapped lock modifiers (Caps Lock, Num Lock, Scroll Lock), so that a
// hot key works whatever locks are on, and not one state more, so that every other key
// and combination reaches whoever else grabbed it, or the focused window.
//
// A change is planned by difference (grab_plan.h) and sent in batches of a few dozen
// requests, each answered before the next goes out, so that the caller can handle the
// key events that arrive meanwhile: no key waits for more than one batch.
#pragma once

#include <xcb/xcb.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/input/grab_plan.h"
#include "platform/input/key_capture.h"
#include "platform/input/key_message.h"
#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

// One passive grab: a keycode with an exact modifier state.
struct KeyGrab {
  std::uint8_t keycode;
  std::uint16_t modifiers;
  friend bool operator==(const KeyGrab&, const KeyGrab&) = default;
};

// The grabs a key code needs: none when the keymap lacks its key.
std::vector<KeyGrab> GrabsFor(std::uint16_t keyCode, const ScanCodeMap& map,
                              const ModifierMasks& masks);

class GrabSet {
 public:
  GrabSet(xcb_connection_t* connection, xcb_window_t root, KeyNameLookup keyName);

  // Plans the requests that make the grabs follow `bound`, replacing what is left of an
  // earlier plan. Nothing is sent yet.
  void Plan(const BoundKeys& bound, const ScanCodeMap& map, const ModifierMasks& masks);
  // Whether planned requests remain to be sent.
  bool Busy() const { return next_ < ops_.size(); }
  // Sends the next batch and returns once the server has carried it out. A combination
  // another client holds is reported once on standard error; the other keys are grabbed
  // all the same.
  void SendBatch();
  // Plans and sends every batch.
  void Sync(const BoundKeys& bound, const ScanCodeMap& map, const ModifierMasks& masks);

  // Releases every grab at once.
  void ReleaseAll();

  // The entries this client has on the server's list of the root's passive grabs.
  std::size_t Entries() const { return GrabEntries(held_); }

 private:
  struct Sent {
    GrabOp op;
    xcb_void_cookie_t cookie;
  };
  void Send(const GrabOp& op, std::vector<Sent>& checks);
  void Failed(const GrabOp& op, const xcb_generic_error_t& error);
  void Report(int keyIndex, std::uint8_t errorCode);
  std::string Describe(int keyIndex, std::uint16_t keyCode) const;

  xcb_connection_t* connection_;
  xcb_window_t root_;
  KeyNameLookup keyName_;
  HeldGrabs held_{};      // as the server holds them once every request sent is done
  WantedGrabs wanted_{};  // what the plan aims at
  BoundKeys bound_{};
  std::unordered_map<std::uint16_t, int> owner_;  // keycode << 8 | state -> key index
  std::vector<GrabOp> ops_;
  std::size_t next_ = 0;
  std::array<bool, kBindableKeys> reported_{};
};

}  // namespace quarvel::platform::input
