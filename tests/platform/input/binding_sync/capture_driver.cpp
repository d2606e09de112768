/*
 * Hands a capture two key tables to read and keeps the presses and reports that come back. The
 * test sets the tables, calls Start, and later reads copies of the records. One mutex guards
 * tables and records, as the callbacks may run on another thread than the test.
 */
#include "tests/platform/input/binding_sync/capture_driver.h"

#include <thread>

namespace quarvel::platform::input::testing {

namespace {

CaptureDriver* activeDriver = nullptr;  // the hook is a plain function: one driver at a time

// Builds the key table code from mp1: the top byte is the scan code, the low 16 bits are flags.
// With mp1 0x1E000018 the scan code gives 0x1E00, flag 0x10 adds 2 and flag 0x08 adds 4, which
// makes 0x1E06.
std::uint16_t KeyCodeOf(const pm::QMSG& message) {
  const auto flags = static_cast<std::uint32_t>(message.mp1) & 0xFFFF;
  std::uint16_t code = static_cast<std::uint16_t>((static_cast<std::uint32_t>(message.mp1) >> 24) << 8);
  if ((flags & 0x0020) != 0) code |= 0x01;  // KC_ALT
  if ((flags & 0x0010) != 0) code |= 0x02;  // KC_CTRL
  if ((flags & 0x0008) != 0) code |= 0x04;  // KC_SHIFT
  return code;
}

}  // namespace

CaptureDriver::CaptureDriver() { activeDriver = this; }

CaptureDriver::~CaptureDriver() {
  // The capture goes first, since Hook uses activeDriver without a null check.
  Stop();
  activeDriver = nullptr;
}

pm::BOOL CaptureDriver::Hook(pm::HAB, pm::QMSG* message, pm::ULONG) {
  CaptureDriver* driver = activeDriver;
  std::lock_guard lock(driver->mutex_);
  driver->presses_.push_back({KeyCodeOf(*message), driver->watch.syncs.load()});
  return pm::kTrue;
}

void CaptureDriver::Want(const std::vector<CaptureKey>& keys) {
  {
    std::lock_guard lock(mutex_);
    // Replaces the earlier set, with 0 for a key that is not wanted. The index is not checked, so
    // it must lie within the table.
    wanted_ = {};
    for (const CaptureKey& key : keys) wanted_[static_cast<std::size_t>(key.index)] = key.code;
  }
  // Called after the lock is released: a listener that reads the keys at once would lock mutex_
  // again.
  watch.Change();
}

void CaptureDriver::Define(const std::vector<CaptureKey>& keys) {
  std::lock_guard lock(mutex_);
  for (const CaptureKey& key : keys) defined_[static_cast<std::size_t>(key.index)] = key.code;
}

bool CaptureDriver::Start(std::unique_ptr<Binder> binder, std::string* error) {
  BindingSyncOptions options;
  options.hook = &Hook;
  options.consumedKeys = [this](BoundKeys& keys) {
    std::lock_guard lock(mutex_);
    keys = wanted_;
  };
  options.boundKeys = [this](BoundKeys& keys) {
    std::lock_guard lock(mutex_);
    // A wanted key counts as bound without a Define, and its wanted code comes before a defined
    // one.
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = wanted_[i] != 0 ? wanted_[i] : defined_[i];
  };
  options.keyName = [](int index) { return "key" + std::to_string(index); };
  options.desktop = &watch;
  options.report = [this](const std::string& line) {
    std::lock_guard lock(mutex_);
    reports_.push_back(line);
  };
  options.retryAfter = retryAfter;
  capture_ = BindingSyncCapture::Start(std::move(binder), std::move(options), error);
  return capture_ != nullptr;
}

void CaptureDriver::Stop() { capture_.reset(); }

std::vector<RecordedPress> CaptureDriver::Presses() {
  std::lock_guard lock(mutex_);
  return presses_;
}

bool CaptureDriver::WaitForPress(std::uint16_t keyCode) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  for (;;) {
    // Looks at every press since construction, so an earlier one also counts.
    for (const RecordedPress& press : Presses()) {
      if (press.keyCode == keyCode) return true;
    }
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

std::vector<std::string> CaptureDriver::Reports() {
  std::lock_guard lock(mutex_);
  return reports_;
}

int CaptureDriver::ReportsWith(const std::string& text) {
  int count = 0;
  for (const std::string& report : Reports()) count += report.find(text) != std::string::npos;
  return count;
}

}  // namespace quarvel::platform::input::testing
