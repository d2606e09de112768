/*
 * Starts the shared binding-sync capture from the window watch and binder a derived back end
 * supplies, and gives such back ends a blocking retry loop. The watch is asked for before the
 * binder, so no binder is made for a desktop that cannot be followed.
 */
#include <thread>

#include "platform/input/binding_sync/binding_sync_capture.h"
#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

std::unique_ptr<platform::input::KeyCapture> BindingSyncBackend::StartCapture(
    const CaptureHost& host, std::string* error) {
  platform::DesktopWatch* watch = Watch(error);
  if (watch == nullptr) return nullptr;
  platform::input::BindingSyncOptions options;
  options.hook = host.hook;
  options.consumedKeys = host.consumedKeys;
  options.switchTargets = host.switchTargets;
  options.boundKeys = host.boundKeys;
  options.keyName = host.keyName;
  options.desktop = watch;
  options.onDesktopGone = host.onDesktopGone;
  options.onRebind = host.onRebind;
  options.report = host.report;
  options.hab = host.hab;
  return platform::input::BindingSyncCapture::Start(MakeBinder(), std::move(options), error);
}

void BindingSyncBackend::RetryFor(std::chrono::milliseconds limit,
                                  const std::function<bool()>& attempt) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The limit is checked only between attempts, so a slow one can overrun it, and a limit of zero
  // runs none.
  while (std::chrono::steady_clock::now() < deadline) {
    if (attempt()) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace quarvel::resident
