// The test hosts' stand-in for the main window: every message the hook posts to it is
// printed as "post <msg-hex>" on standard output.
#pragma once

#include <cstdio>
#include <functional>
#include <utility>

#include "platform/pm/messages.h"
#include "platform/win/window_poster.h"

namespace quarvel::testing {

class PrintingPoster final : public platform::WindowPoster {
 public:
  // `onShutdown` runs for UM_SHUTDOWN; optional.
  PrintingPoster(pm::HWND mainWindow, std::function<void()> onShutdown = {})
      : mainWindow_(mainWindow), onShutdown_(std::move(onShutdown)) {}

  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM, pm::MPARAM) override {
    std::printf("post %x\n", msg);
    std::fflush(stdout);
    if (hwnd == mainWindow_ && msg == pm::UM_SHUTDOWN && onShutdown_) onShutdown_();
    return hwnd == mainWindow_;
  }

 private:
  pm::HWND mainWindow_;
  std::function<void()> onShutdown_;
};

}  // namespace quarvel::testing
