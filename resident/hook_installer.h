// Installing the hook for the whole desktop and releasing it. The program's version is
// the session wiring (resident/session/: the desktop and key capture of the session);
// tests give the start-up a recording stand-in.
#pragma once

#include <memory>

#include "platform/win/win_defs.h"

namespace quarvel::resident {

class HookInstaller {
 public:
  virtual ~HookInstaller() = default;
  // Called with the anchor block once the program may post to its windows.
  virtual void Install(pm::HAB hab) = 0;
  // Releases every grab and stops the hook; nothing reaches it afterwards.
  virtual void Release() = 0;
};

// Whether libqvhook.so is loaded in this process (it is linked, so it always should be).
pm::HMODULE QueryHookModule();

}  // namespace quarvel::resident
