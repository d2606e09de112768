/*
 * Keeps one process-wide log of posts, message boxes and alarms behind a single mutex.
 * StartRecording empties the log and turns it on, the Note functions append to it while it is on,
 * and the query functions hand out copies that later notes cannot change. StopRecording leaves the
 * entries in place, so they can still be read afterwards.
 */
#include "platform/win/win_testing.h"

#include <mutex>

namespace quarvel::platform::win::testing {

namespace {

struct Record {
  std::mutex mutex;
  bool on = false;
  pm::ULONG answer = pm::MBID_OK;
  std::vector<Post> posts;
  std::vector<MessageBoxShown> boxes;
  std::vector<pm::ULONG> alarms;
  std::function<void()> boxObserver;
};

Record& TheRecord() {
  static auto* record = new Record;  // posts may come from other threads until exit
  return *record;
}

}  // namespace

// Clears the three lists but keeps the observer, which stays until SetMessageBoxObserver replaces
// it.
void StartRecording(pm::ULONG messageBoxAnswer) {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  r.on = true;
  r.answer = messageBoxAnswer;
  r.posts.clear();
  r.boxes.clear();
  r.alarms.clear();
}

void StopRecording() {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  r.on = false;
}

bool IsRecording() {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  return r.on;
}

std::vector<Post> Posts() {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  return r.posts;
}

std::vector<MessageBoxShown> MessageBoxes() {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  return r.boxes;
}

std::vector<pm::ULONG> Alarms() {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  return r.alarms;
}

void NotePost(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  if (r.on) r.posts.push_back({hwnd, msg, mp1, mp2});
}

void SetMessageBoxObserver(std::function<void()> observer) {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  r.boxObserver = std::move(observer);
}

bool NoteMessageBox(const MessageBoxShown& box, pm::ULONG* answer) {
  Record& r = TheRecord();
  std::function<void()> observer;
  {
    const std::lock_guard lock(r.mutex);
    if (!r.on) return false;
    r.boxes.push_back(box);
    *answer = r.answer;
    // The observer is copied here and called after the lock is released: the mutex is not
    // recursive, so an observer that called MessageBoxes() under it would deadlock.
    observer = r.boxObserver;
  }
  if (observer) observer();
  return true;
}

bool NoteAlarm(pm::ULONG style) {
  Record& r = TheRecord();
  const std::lock_guard lock(r.mutex);
  if (r.on) r.alarms.push_back(style);
  return r.on;
}

}  // namespace quarvel::platform::win::testing
