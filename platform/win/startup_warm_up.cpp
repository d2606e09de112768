#include "platform/win/startup_warm_up.h"

#include <QFontDatabase>
#include <QImageReader>
#include <system_error>
#include <thread>

namespace quarvel::platform::win {

namespace {

// Joins at the latest when the program ends, so that no thread outlives its data.
struct WarmUpThread {
  std::thread thread;
  ~WarmUpThread() {
    if (thread.joinable()) thread.join();
  }
};

WarmUpThread warmUp;

}  // namespace

void StartWarmUp() {
  if (warmUp.thread.joinable()) return;
  try {
    warmUp.thread = std::thread([] {
      (void)QImageReader::supportedImageFormats();
      (void)QFontDatabase::families();
    });
  } catch (const std::system_error&) {
    // No thread: the first text and the first image load these themselves.
  }
}

void FinishWarmUp() {
  if (warmUp.thread.joinable()) warmUp.thread.join();
}

}  // namespace quarvel::platform::win
