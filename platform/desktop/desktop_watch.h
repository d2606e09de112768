// How a key capture that follows the windows learns of their changes and catches up with
// the desktop before it lets the engine decide a press.
//
// A desktop read on the capture's own thread gives descriptors to poll, and Dispatch()
// reads what has arrived; a desktop read on a thread of its own gives none and calls the
// change callback from there. Either way the callback only says "look again": it never
// waits, and the capture reads the windows through the engine afterwards.
#pragma once

#include <functional>
#include <vector>

namespace quarvel::platform {

class DesktopWatch {
 public:
  virtual ~DesktopWatch() = default;

  // One round trip: afterwards every change the desktop made before the call is seen.
  // False once the desktop has gone.
  virtual bool Sync() = 0;

  // The descriptors to poll for Dispatch(); empty when the desktop reads on its own.
  virtual std::vector<int> EventFds() = 0;

  // Reads what has arrived without waiting. False once the desktop has gone.
  virtual bool Dispatch() = 0;

  // Before the wanted keys are computed again: brings what the engine reads up to date
  // with the changes dispatched so far, where reading them is not enough (a state that
  // must be fetched). Cheaper than Sync(): a change not read yet wakes the capture again.
  virtual void CatchUp() {}

  // Called on every change that can change which window a key would act on (a window
  // opening, closing, retitled, minimized, focused). Null: none.
  virtual void SetOnChange(std::function<void()> onChange) = 0;
};

}  // namespace quarvel::platform
