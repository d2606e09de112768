// Posting a message to one of this program's own windows, from any thread, without
// waiting for it to be handled.
#pragma once

#include "platform/pm/pm_types.h"

namespace quarvel::platform {

class WindowPoster {
 public:
  virtual ~WindowPoster() = default;
  // Queues the message; returns false when the window does not exist.
  virtual bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) = 0;
};

}  // namespace quarvel::platform
