// The changes of the KDE Plasma desktop, for a key capture that follows the windows. Both
// window lists read KWin on threads of their own, so there is nothing to poll: the change
// callback comes from there.
//
// Before a press the capture syncs the desktop. Here that takes in what KWin has sent by
// then, without a round trip: KWin sends a window change before it reads the next key,
// and a hot key's press reaches Quarvel as a D-Bus signal after it, so only a change and a
// press that KWin handles in the same instant can be seen in the other order. The round
// trip would cost each press about a tenth of a millisecond, a third of what Quarvel adds
// to KWin's own shortcut handling.
#pragma once

#include "platform/desktop/desktop_watch.h"
#include "platform/desktop/kwin/kwin_desktop.h"

namespace quarvel::platform::kwin {

class KWinWatch final : public DesktopWatch {
 public:
  explicit KWinWatch(KWinDesktop& desktop) : desktop_(desktop) {}
  ~KWinWatch() override { desktop_.SetOnChange(nullptr); }

  bool Sync() override { return desktop_.CatchUp(); }
  std::vector<int> EventFds() override { return {}; }
  bool Dispatch() override { return desktop_.Connected(); }
  void SetOnChange(std::function<void()> onChange) override {
    desktop_.SetOnChange(std::move(onChange));
  }

 private:
  KWinDesktop& desktop_;
};

}  // namespace quarvel::platform::kwin
