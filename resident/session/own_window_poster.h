// The main window's poster on a desktop that gives the focus only to a window the user
// or a focus-granting program chose (Wayland): after the hook tells the main window to
// come forward, the window is also activated through the desktop, as any other window
// would be, once it is listed. Runs the activation on a thread of its own, so that the
// hook never waits for it.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "platform/win/window_poster.h"
#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

class OwnWindowPoster final : public platform::WindowPoster {
 public:
  OwnWindowPoster(platform::WindowPoster& inner, DesktopBackend& backend,
                  std::function<std::string()> title);
  ~OwnWindowPoster() override;

  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;

 private:
  void Run();

  platform::WindowPoster& inner_;
  DesktopBackend& backend_;
  std::function<std::string()> title_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace quarvel::resident
