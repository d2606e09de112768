// Locking and shutting down the session with the commands of the platform settings
// (LockCommand, ShutdownCommand under application "Platform"; see command_line.h for how
// a command is stored). The profile is read at each request, so a changed setting is in
// force for the next one.
#pragma once

#include "platform/system/commands/command_line.h"
#include "platform/system/system_lock.h"

namespace quarvel::platform {

inline constexpr const char* kLockCommandKey = "LockCommand";
inline constexpr const char* kShutdownCommandKey = "ShutdownCommand";

// loginctl lock-session, else xdg-screensaver lock.
const Alternatives& DefaultLockCommands();
// The desktop session's own graceful power-off where one answers, else systemctl poweroff.
const Alternatives& DefaultShutdownCommands();

class CommandSystemLock final : public SystemLock {
 public:
  // Starts the lock command and returns at once.
  bool LockupSystem(pm::HAB hab) override;
};

// Starts the shutdown command and returns at once.
void ShutdownSystem();

}  // namespace quarvel::platform
