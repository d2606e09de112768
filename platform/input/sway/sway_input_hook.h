// System-wide hot keys on sway, by binding sync.
//
// sway consumes every press of a chord it has bound and replays nothing, so the hook
// binds exactly the keys whose press the engine would consume now, and unbinds the rest:
// an unbound key reaches the focused program untouched. The set is computed again when a
// window appears, closes or changes (title, state, scratchpad), when the definitions
// change (DefinitionsChanged or Resync), and every `resyncInterval`, for the engine's own
// state that no event announces. A press between a change and the rebinding that follows
// it is decided by the old set: see the README.
//
// A binding's `binding` event becomes the WM_CHAR message of its key, for the hook, on the
// hook's own thread; the desktop is synced first, so the press sees every window change
// made before it. When the compositor goes, the thread ends and `onCompositorGone` runs.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/wlr/wlr_desktop.h"
#include "platform/input/grab_set.h"
#include "platform/input/input_hook.h"

namespace quarvel::platform::input {

struct SwayHookOptions {
  // Decides each bound press on the hook's thread; kTrue consumes it (it always is).
  KeyHookFunction hook = nullptr;
  // Reports which keys a press would consume now; called on the hook's thread.
  std::function<void(BoundKeys&)> consumedKeys;
  // Names keys in the report of a chord sway's configuration binds; optional.
  KeyNameLookup keyName;
  // The desktop the engine uses: its changes trigger a rebinding; synced before a press.
  wlr::WaylandDesktop* desktop = nullptr;
  // Runs on the hook's thread when sway or the Wayland connection goes away; optional.
  std::function<void()> onCompositorGone;
  // Told how long each rebinding took after the change that called for it; optional.
  std::function<void(std::chrono::nanoseconds)> onRebind;
  pm::HAB hab = 0;
  std::chrono::milliseconds resyncInterval{200};
};

class SwayHookThread;

class SwayInputHook {
 public:
  // Connects to $SWAYSOCK, binds the keys and starts the thread. Null, with `error` set,
  // when sway does not answer or no keyboard layout can be loaded.
  static std::unique_ptr<SwayInputHook> Start(SwayHookOptions options, std::string* error);
  ~SwayInputHook();  // stops the thread and unbinds every key it bound

  SwayInputHook(const SwayInputHook&) = delete;
  SwayInputHook& operator=(const SwayInputHook&) = delete;

  // Computes the set again now and returns once sway has it.
  void Resync();
  // Has the set computed again at once, without waiting: callable on any thread, also
  // with the engine lock held (engine::SetDefinitionsChangedNotice).
  void DefinitionsChanged();

 private:
  explicit SwayInputHook(std::unique_ptr<SwayHookThread> thread);
  std::unique_ptr<SwayHookThread> thread_;
};

}  // namespace quarvel::platform::input
