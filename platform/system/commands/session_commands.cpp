/*
 * Supplies the built-in lock and shutdown commands and passes them, with the profile key that can
 * replace them, to a background thread that reads the profile and tries the alternatives in order.
 */
#include "platform/system/commands/session_commands.h"

#include "platform/system/commands/command_runner.h"

namespace quarvel::platform {

const Alternatives& DefaultLockCommands() {
  static const Alternatives commands = {{"loginctl", "lock-session"}, {"xdg-screensaver", "lock"}};
  return commands;
}

const Alternatives& DefaultShutdownCommands() {
  static const Alternatives commands = {
      {"gnome-session-quit", "--power-off"},
      {"xfce4-session-logout", "--halt"},
      {"mate-session-save", "--shutdown-dialog"},
      {"systemctl", "poweroff"},
  };
  return commands;
}

bool CommandSystemLock::LockupSystem(pm::HAB) {
  try {
    RunInBackground([] { return ConfiguredCommands(kLockCommandKey, DefaultLockCommands()); },
                    "lock the session");
    // True means only that the thread was started; commands that fail later are reported on
    // standard error.
    return true;
  } catch (...) {
    return false;
  }
}

void ShutdownSystem() {
  try {
    RunInBackground(
        [] { return ConfiguredCommands(kShutdownCommandKey, DefaultShutdownCommands()); },
        "shut the system down");
  } catch (...) {
  }
}

}  // namespace quarvel::platform
