// The C exports. Nothing may escape them as an exception: each call answers as if it
// had done nothing when something unexpected fails.
#include "hook/engine/qvhook.h"

#include "hook/engine/definition_profile.h"
#include "hook/engine/definition_save.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/hook_dispatch.h"

using namespace quarvel;

extern "C" {

pm::BOOL HotKeyHook(pm::HAB hab, pm::QMSG* message, pm::ULONG removing) {
  return HotKeyHookVerdict(hab, message, removing, nullptr, nullptr);
}

pm::BOOL HotKeyHookVerdict(pm::HAB hab, pm::QMSG* message, pm::ULONG, HotKeyVerdict verdict,
                           void* context) {
  // Given once, whatever happens below.
  struct Once {
    HotKeyVerdict call;
    void* context;
    bool given = false;
    pm::BOOL consumed = pm::kFalse;
    static void Give(void* self, pm::BOOL consumed) {
      auto* once = static_cast<Once*>(self);
      if (once->given) return;
      once->given = true;
      once->consumed = consumed;
      if (once->call != nullptr) once->call(once->context, consumed);
    }
  } once{verdict, context};

  // The key table is constant, so which key was pressed is decided without the lock;
  // only its binding is shared data.
  const int keyIndex = message != nullptr ? engine::PressedKeyIndex(*message) : -1;
  pm::BOOL consumed = pm::kFalse;
  if (keyIndex >= 0) {
    try {
      engine::EngineLockGuard guard(engine::EngineLock());
      consumed = engine::DispatchKey(hab, keyIndex, {&Once::Give, &once}) != 0 ? pm::kTrue : pm::kFalse;
    } catch (...) {
      // A press that failed before its verdict passes; one that failed while it was being
      // carried out keeps the verdict given.
      consumed = once.consumed;
    }
  }
  Once::Give(&once, consumed);
  return consumed;
}

std::int32_t HotSetHwnd(pm::HWND mainWindow, pm::HAB hab, pm::HMODULE resources) {
  try {
    engine::EngineLockGuard guard(engine::EngineLock());
    engine::Engine().registration = {mainWindow, hab, resources};
  } catch (...) {
  }
  return 222;
}

// The profile is read and written outside the engine lock, which is held only to copy the
// definitions: a key press never waits for the file, nor for another program's lock.
std::int32_t rpro() {
  try {
    engine::DefinitionSet set;
    pm::HAB hab = 0;
    {
      engine::EngineLockGuard guard(engine::EngineLock());
      set = engine::Engine().definitions;  // what the profile lacks stays as it is
      hab = engine::Engine().registration.hab;
    }
    const std::int32_t result = engine::ReadDefinitionProfile(set, hab);
    engine::PutInForce(set);
    return result;
  } catch (...) {
    return 1;
  }
}

std::int32_t wpro() {
  try {
    pm::HAB hab = 0;
    engine::DefinitionSet set;
    {
      engine::EngineLockGuard guard(engine::EngineLock());
      set = engine::Engine().definitions;
      hab = engine::Engine().registration.hab;
    }
    return engine::WriteDefinitionProfile(set, hab, engine::DefinitionProfilePath(),
                                          {engine::kProfileLockLimit, {}, {}});
  } catch (...) {
    return 1;
  }
}

}  // extern "C"
