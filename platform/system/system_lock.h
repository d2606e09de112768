// Locking the user's session.
#pragma once

#include "platform/pm/pm_types.h"

namespace quarvel::platform {

class SystemLock {
 public:
  virtual ~SystemLock() = default;
  // Starts the lock and returns at once; never waits for the screen to lock.
  virtual bool LockupSystem(pm::HAB hab) = 0;
};

}  // namespace quarvel::platform
