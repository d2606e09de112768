// The hook's way to the main window: WinPostMsg, safe from the input thread.
#pragma once

#include "platform/win/window_poster.h"

namespace quarvel::platform::win {

class QtWindowPoster final : public WindowPoster {
 public:
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
};

}  // namespace quarvel::platform::win
