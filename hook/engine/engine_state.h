// The engine's shared data, and the lock that guards it.
//
// The input thread runs the hook while the dialogs edit the definitions on the GUI
// thread; every access to the data below holds the engine lock. The lock is recursive so
// that a dialog holding it across a notification may call into the engine again.
#pragma once

#include <array>
#include <functional>
#include <mutex>

#include "hook/engine/definition_set.h"
#include "platform/desktop/desktop.h"
#include "platform/pm/records.h"
#include "platform/system/system_lock.h"
#include "platform/win/window_poster.h"

namespace quarvel::engine {

// What HotSetHwnd registers: the main window, its anchor block and the resource module.
struct Registration {
  pm::HWND mainWindow = 0;
  pm::HAB hab = 0;
  pm::HMODULE resources = 0;
};

// The services the hosting program supplies. Null members stand for an empty desktop and
// for posts and locks that go nowhere.
struct HookServices {
  platform::Desktop* desktop = nullptr;
  platform::WindowPoster* poster = nullptr;
  platform::SystemLock* lock = nullptr;
};

struct EngineState {
  DefinitionSet definitions = BuiltInDefinitions();
  Registration registration;
  HookServices services;

  pm::SWBLOCK switchList{};  // the first 256 entries, for the key dialog's list of titles
  pm::SWCNTRL activeEntry{};  // the active window's entry, for the cycle check
  char activeTitle[kNameBytes]{};
  pm::SWCNTRL ringActiveEntry{};  // the same, for the ring's position search
  char ringActiveTitle[kNameBytes]{};
  char ringReturnTitle[kNameBytes]{};  // where TOGMIN returns to
};

std::recursive_mutex& EngineLock();
using EngineLockGuard = std::lock_guard<std::recursive_mutex>;

// The one shared state. Hold EngineLock() while using it.
EngineState& Engine();

// The desktop to use: the installed one, else an empty desktop.
platform::Desktop& ActiveDesktop();

// Installs the host's services (under the engine lock).
void SetHookServices(const HookServices& services);

// For an input layer that captures exactly the keys that do something: codes[i] is
// KeyTable[i] when key index i has a binding other than NOTHING (and not past the last
// session slot), else 0. Takes the engine lock.
void QueryBoundKeys(std::array<KeyCode, kKeyCount>& codes);

// Tells the input layer that the definitions changed, so that it reads the bound keys
// again and grabs them at once, not at the next key. Never waits: callable on any thread,
// with the engine lock held, while the input thread holds it for a key press.
void NotifyDefinitionsChanged();

// The same notice, for any other change in the engine after which a press may be decided
// differently: a press that trimmed a stored name, changed the ring's return title, or
// switched to a window or sent one a command (the cycle and the ring go on from there).
void NotifyEngineChanged();

// Installs what both notices call (null: nothing). The host's input layer gives a call
// that only wakes its thread and returns.
void SetDefinitionsChangedNotice(std::function<void()> notice);

// Back to the state the library starts with: built-in definitions, no registration, no
// services, empty buffers. For tests and for a host that restarts the engine.
void ResetEngine();

}  // namespace quarvel::engine
