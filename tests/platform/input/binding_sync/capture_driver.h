// Drives a binding-sync capture over a stand-in engine and window list: the test says
// which keys a press would consume now, the hook records each press it gets (with how
// many times the window list was synced before it), and reports are kept.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/input/binding_sync/binding_sync_capture.h"

namespace quarvel::platform::input::testing {

// The window list the capture follows: the test announces a change.
class FakeWatch final : public DesktopWatch {
 public:
  bool Sync() override {
    ++syncs;
    return true;
  }
  std::vector<int> EventFds() override { return {}; }
  bool Dispatch() override { return true; }
  void SetOnChange(std::function<void()> onChange) override {
    std::lock_guard lock(mutex_);
    onChange_ = std::move(onChange);
  }
  void Change() {
    std::lock_guard lock(mutex_);
    if (onChange_) onChange_();
  }
  std::atomic<int> syncs{0};

 private:
  std::mutex mutex_;
  std::function<void()> onChange_;
};

struct RecordedPress {
  std::uint16_t keyCode;
  int syncsBefore;  // the watch's syncs when the hook ran
};

class CaptureDriver {
 public:
  CaptureDriver();
  ~CaptureDriver();

  // The keys a press would consume from now on; the window list announces a change.
  void Want(const std::vector<CaptureKey>& keys);
  // Keys with a definition but not consumed now (a switch whose window is missing).
  void Define(const std::vector<CaptureKey>& keys);

  bool Start(std::unique_ptr<Binder> binder, std::string* error);
  void Stop();
  BindingSyncCapture* Capture() { return capture_.get(); }

  std::vector<RecordedPress> Presses();
  // Waits until the hook has had `keyCode`, at most a few seconds. False if it never came.
  bool WaitForPress(std::uint16_t keyCode);
  std::vector<std::string> Reports();
  // How many reports contain `text`.
  int ReportsWith(const std::string& text);

  FakeWatch watch;
  std::chrono::milliseconds retryAfter{20};

 private:
  static pm::BOOL Hook(pm::HAB, pm::QMSG* message, pm::ULONG);

  std::mutex mutex_;
  BoundKeys wanted_{};
  BoundKeys defined_{};
  std::vector<RecordedPress> presses_;
  std::vector<std::string> reports_;
  std::unique_ptr<BindingSyncCapture> capture_;
};

}  // namespace quarvel::platform::input::testing
