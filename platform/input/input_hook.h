// System-wide hot keys on X11: an input thread with its own connection holds passive
// grabs (keyboard mode sync) on the root window for exactly the bound keys. Each grabbed
// key event becomes a WM_CHAR message for the hook; while the hook decides, the server
// holds the keyboard frozen, so the thread never waits for anything but the hook.
//
// Verdicts: 1 consumes the event and lets the keyboard go on with SyncKeyboard, so the
// next key event during the same grab (a repeat, another key, a release) comes to the
// hook too; 0 replays the event to the focused window, which receives it as if nothing
// had grabbed it (a replay ends the grab). With a deciding entry the verdict goes to the
// server the moment it is known, before the switch it leads to is asked for.
//
// The grabs follow the bindings: the bound keys are read again when the host says they
// changed (DefinitionsChanged or Resync), after every key event, and after a keymap change
// (MappingNotify), and only the difference is grabbed or released, in batches between
// which the key events that came meanwhile are handled (see grab_set.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/input/grab_set.h"
#include "platform/input/key_capture.h"
#include "platform/pm/records.h"

namespace quarvel::platform::input {

struct InputHookOptions {
  const char* display = nullptr;  // null: $DISPLAY
  // Decides each grabbed key event on the input thread; kTrue consumes it.
  KeyHookFunction hook = nullptr;
  // The same, with the verdict told before the press is carried out, so that the keyboard
  // thaws at once (HotKeyHookVerdict); used instead of `hook` when set.
  KeyDecideFunction decide = nullptr;
  // Reports which keys are bound now; called on the input thread.
  std::function<void(BoundKeys&)> boundKeys;
  // Names keys in the report of a key another program holds; optional.
  KeyNameLookup keyName;
  // Told the time of each key press before the hook runs; optional.
  std::function<void(std::uint32_t time)> onKeyPress;
  pm::HAB hab = 0;  // passed to the hook

  // Another connection the input thread serves beside its own (the desktop's), so that
  // its events are applied as they come and a key press finds the desktop current
  // without asking the server. Optional.
  // `pump` runs once the first grabs are made (to start fetching what it keeps), when
  // `fd` is readable, and before each key press; it must not wait for the server.
  struct Companion {
    int fd = -1;  // readable when the server has sent something
    std::function<void()> pump;
  } companion;
};

class InputThread;

class InputHook final : public KeyCapture {
 public:
  // Connects, grabs the bound keys and starts the input thread. Null, with `error` set,
  // when the display cannot be opened.
  static std::unique_ptr<InputHook> Start(InputHookOptions options, std::string* error);
  ~InputHook() override;  // stops the thread and releases every grab

  InputHook(const InputHook&) = delete;
  InputHook& operator=(const InputHook&) = delete;

  // Reads the bound keys now and returns once the grabs match them.
  void Resync() override;
  // Wakes the input thread to read the bound keys and grab them, and returns at once.
  // Safe while holding a lock that `boundKeys` takes.
  void DefinitionsChanged() override;

 private:
  explicit InputHook(std::unique_ptr<InputThread> thread);
  std::unique_ptr<InputThread> thread_;
};

}  // namespace quarvel::platform::input
