/*
 * Counts, per thread, the engine lock levels taken through DialogLock, so that DialogUnlock can
 * give up exactly those and restore them.
 */
#include "hook/dialogs/dialog_lock.h"

#include "hook/engine/engine_state.h"

namespace quarvel::dialogs {

namespace {
thread_local int heldLevels = 0;
}

DialogLock::DialogLock() {
  engine::EngineLock().lock();
  ++heldLevels;
}

DialogLock::~DialogLock() {
  --heldLevels;
  engine::EngineLock().unlock();
}

DialogUnlock::DialogUnlock() : levels_(heldLevels) {
  for (int i = 0; i < levels_; ++i) engine::EngineLock().unlock();
  // A DialogLock taken meanwhile counts from zero.
  heldLevels = 0;
}

DialogUnlock::~DialogUnlock() {
  for (int i = 0; i < levels_; ++i) engine::EngineLock().lock();
  heldLevels = levels_;
}

}  // namespace quarvel::dialogs
