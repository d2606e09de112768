// A desktop in memory that binds chords, for the capture's own tests and as the contract's
// first instance: it holds each bound key combination, consumes a press of one, keeps the
// user's combinations from being bound, defers every change while in another mode, and
// can be told to refuse the next changes.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <set>

#include "platform/input/binding_sync/binder.h"

namespace quarvel::platform::input::testing {

class FakeChordDesktop {
 public:
  std::unique_ptr<Binder> MakeBinder();

  void TakeByUser(std::uint16_t keyCode);
  void Press(std::uint16_t keyCode);
  void Reload();
  void EnterOtherMode();
  void LeaveOtherMode();
  void RefuseNext(int changes);

  std::map<std::uint16_t, int> Bound();  // key code -> key index
  int Applies();                         // Apply calls so far

 private:
  friend class FakeBinder;
  std::mutex mutex_;
  BinderEvents* events_ = nullptr;
  std::map<std::uint16_t, int> bound_;
  std::set<std::uint16_t> user_;
  bool otherMode_ = false;
  int refuse_ = 0;
  int applies_ = 0;
};

}  // namespace quarvel::platform::input::testing
