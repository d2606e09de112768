// Key capture on a desktop that consumes every press of a chord it has bound and replays
// nothing (sway, KDE Plasma, GNOME): the capture binds exactly the chords whose press the
// engine would consume now and unbinds the rest, so that an unbound key reaches the
// focused program untouched. Everything but naming and binding one chord is here, the
// same for every desktop; a Binder (binder.h) does the rest.
//
// The set is computed again on every change of the windows (the desktop's watch), every
// change in the engine (DefinitionsChanged), after every press (a press moves cycle and
// ring positions), when a Deferred desktop is Ready again and, while a change was
// refused, a while later. Nothing else wakes the capture: idle, it sleeps.
//
// Each change is applied with its own result, and the record of what is held changes only
// by those results. A chord that another owner holds (the user's own configuration) is
// left alone and reported once, at start for the keys bound then. When the desktop drops
// Quarvel's chords (a configuration reload), it asks again who holds what and binds
// everything anew.
//
// A press of a held chord becomes the key's WM_CHAR message for the hook, on the
// capture's own thread, after the desktop was synced, so the press sees every window
// change made before it. All binder calls run on that thread too.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "platform/desktop/desktop_watch.h"
#include "platform/input/binding_sync/binder.h"
#include "platform/input/key_capture.h"

namespace quarvel::platform::input {

struct BindingSyncOptions {
  // Decides each press on the capture's thread.
  KeyHookFunction hook = nullptr;
  // Which keys a press would consume now; called on the capture's thread.
  std::function<void(BoundKeys&)> consumedKeys;
  // The window each key's press would switch to now (see Binder::PlanSwitches); optional.
  std::function<void(std::span<std::uint32_t>)> switchTargets;
  // Which keys have a definition: at start, those another owner holds are reported.
  // Optional (then only the consumed keys are looked at).
  std::function<void(BoundKeys&)> boundKeys;
  // Names keys in reports; optional ("key index N" without it).
  KeyNameLookup keyName;
  // The windows the engine reads: synced before each press, its changes rebind.
  DesktopWatch* desktop = nullptr;
  // Runs on the capture's thread when the desktop goes away; optional.
  std::function<void()> onDesktopGone;
  // Told, after each rebinding that followed a change, how long the change took to be in
  // place on the desktop; optional.
  std::function<void(std::chrono::nanoseconds)> onRebind;
  // One line per message; null: standard error, "quarvel: " before it.
  std::function<void(const std::string&)> report;
  pm::HAB hab = 0;  // passed to the hook
  // How long after a refused change it is tried again.
  std::chrono::milliseconds retryAfter{1000};
};

class BindingSyncThread;

class BindingSyncCapture final : public KeyCapture {
 public:
  // Starts the binder and the capture's thread, and returns once the desktop holds the
  // first set. Null, with `error` set, when the binder cannot start.
  static std::unique_ptr<BindingSyncCapture> Start(std::unique_ptr<Binder> binder,
                                                   BindingSyncOptions options,
                                                   std::string* error);
  // Unbinds every chord it holds (unless the desktop has gone), stops the binder and
  // the thread.
  ~BindingSyncCapture() override;

  BindingSyncCapture(const BindingSyncCapture&) = delete;
  BindingSyncCapture& operator=(const BindingSyncCapture&) = delete;

  void Resync() override;
  void DefinitionsChanged() override;

 private:
  explicit BindingSyncCapture(std::unique_ptr<BindingSyncThread> thread);
  std::unique_ptr<BindingSyncThread> thread_;
};

}  // namespace quarvel::platform::input
