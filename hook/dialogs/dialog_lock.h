// The engine lock around the dialogs' messages.
//
// Every message of a dialog procedure runs under the engine lock, so that a key press on
// the input thread never sees a half-written name. The lock is given up while a message
// box waits for the user: a key press must never wait for a person.
#pragma once

namespace quarvel::dialogs {

// Takes the engine lock for one message (nested notifications take it again).
class DialogLock {
 public:
  DialogLock();
  ~DialogLock();
  DialogLock(const DialogLock&) = delete;
  DialogLock& operator=(const DialogLock&) = delete;
};

// Gives up every level of the lock this thread holds through DialogLock, and takes them
// again when it ends.
class DialogUnlock {
 public:
  DialogUnlock();
  ~DialogUnlock();
  DialogUnlock(const DialogUnlock&) = delete;
  DialogUnlock& operator=(const DialogUnlock&) = delete;

 private:
  int levels_;
};

}  // namespace quarvel::dialogs
