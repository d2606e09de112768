// The input thread behind InputHook: its connection, keyboard knowledge, grabs and loop.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "platform/input/grab_set.h"
#include "platform/input/input_hook.h"
#include "platform/input/key_message.h"
#include "platform/input/resync_handshake.h"
#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

class InputThread {
 public:
  InputThread(xcb_connection_t* connection, InputHookOptions options);
  ~InputThread();

  void Run();  // starts the thread and waits for the first grabs
  void RequestResync();  // waits until the grabs match the bound keys
  void NotifyChanged();  // returns at once; the thread syncs the grabs soon after

 private:
  void LearnKeyboard();
  // Reads the bound keys; true when they differ from those the grabs follow.
  bool ReadBoundKeys();
  void Loop();
  void HandleQueuedEvents();
  void HandleEvent(xcb_generic_event_t* event);
  void HandleKey(const xcb_key_press_event_t& key, bool release);
  // Sends the verdict on a key event, unless the event needs none.
  void Answer(const xcb_key_press_event_t& key, bool release, bool consumed);
  static void GiveVerdict(void* context, pm::BOOL consumed);
  void Wake();

  xcb_connection_t* connection_;
  InputHookOptions options_;
  xcb_window_t root_ = XCB_NONE;
  xcb_key_symbols_t* symbols_ = nullptr;
  KeyNames names_{};
  std::unique_ptr<ScanCodeMap> map_;
  ModifierMasks masks_;
  std::unique_ptr<GrabSet> grabs_;
  BoundKeys bound_{};
  int wakeFd_ = -1;

  // On the thread only: a new plan is wanted, and the resync requests it will answer.
  bool replan_ = true;
  std::uint64_t requestSeen_ = 0;
  std::uint64_t answerAfterPlan_ = 0;
  // The key whose press started the grab in progress (sync mode), 0 when none is.
  xcb_keycode_t grabbed_ = 0;

  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> changed_{false};
  ResyncHandshake resync_;
};

}  // namespace quarvel::platform::input
