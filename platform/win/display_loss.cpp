#include "platform/win/display_loss.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace quarvel::platform::win {

namespace {

std::atomic<xcb_connection_t*> watched{nullptr};
std::atomic<void (*)()> steps{nullptr};

// Runs among the exit handlers, before Qt's own (they were registered earlier): the
// connection object is still there to be asked whether it broke.
void AtExit() {
  xcb_connection_t* connection = watched.exchange(nullptr);
  void (*endSteps)() = steps.exchange(nullptr);
  if (connection == nullptr || endSteps == nullptr || xcb_connection_has_error(connection) == 0) {
    return;
  }
  endSteps();
  std::fflush(nullptr);
  std::_Exit(0);  // the rest of the exit would only tear down what the server took along
}

}  // namespace

void WhenDisplayIsLost(void (*endSteps)()) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  if (x11 == nullptr || x11->connection() == nullptr) return;
  static const bool registered = std::atexit(&AtExit) == 0;
  if (!registered) return;
  steps = endSteps;
  watched = x11->connection();
}

void StopWatchingDisplay() {
  watched = nullptr;
  steps = nullptr;
}

}  // namespace quarvel::platform::win
