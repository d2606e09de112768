// The changes of the KDE Plasma desktop, for a key capture that follows the windows. Both
// window lists read KWin on threads of their own, so there is nothing to poll: the change
// callback comes from there.
#pragma once

#include "platform/desktop/desktop_watch.h"
#include "platform/desktop/kwin/kwin_desktop.h"

namespace quarvel::platform::kwin {

class KWinWatch final : public DesktopWatch {
 public:
  explicit KWinWatch(KWinDesktop& desktop) : desktop_(desktop) {}
  ~KWinWatch() override { desktop_.SetOnChange(nullptr); }

  bool Sync() override { return desktop_.Sync(); }
  std::vector<int> EventFds() override { return {}; }
  bool Dispatch() override { return desktop_.Connected(); }
  void SetOnChange(std::function<void()> onChange) override {
    desktop_.SetOnChange(std::move(onChange));
  }

 private:
  KWinDesktop& desktop_;
};

}  // namespace quarvel::platform::kwin
