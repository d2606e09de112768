/*
 * Keeps a desktop's chords in memory: binders apply changes to the tables, and the test plays the
 * user by pressing, reloading or switching modes. A binder holds only a reference, so the binders
 * of one desktop share its tables, its mutex and a single event receiver. Events are sent while
 * that mutex is held, so a receiver that called Apply or Press from within an event would lock it
 * twice.
 */
#include "tests/platform/input/binding_sync/fake_chord_desktop.h"

namespace quarvel::platform::input::testing {

class FakeBinder final : public Binder {
 public:
  explicit FakeBinder(FakeChordDesktop& desktop) : desktop_(desktop) {}
  std::string DesktopName() const override { return "the fake desktop"; }
  bool Start(BinderEvents& events, std::string*) override {
    std::lock_guard lock(desktop_.mutex_);
    desktop_.events_ = &events;
    return true;
  }
  std::string TakenBy(const CaptureKey& key) override {
    std::lock_guard lock(desktop_.mutex_);
    return desktop_.user_.count(key.code) != 0 ? "the user's configuration" : "";
  }
  void Apply(std::span<const ChordChange> changes, std::span<ChangeResult> results) override {
    std::lock_guard lock(desktop_.mutex_);
    ++desktop_.applies_;
    // The order of the checks matters: in another mode a change is deferred without using up a
    // refusal. After RefuseNext(3), two changes in one Apply both fail, and so does the first of
    // the next. An unbind is never Taken, and unbinding a chord that is not bound is still Done.
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const ChordChange& change = changes[i];
      if (desktop_.otherMode_) {
        results[i] = ChangeResult::Deferred;
      } else if (desktop_.refuse_ > 0) {
        --desktop_.refuse_;
        results[i] = ChangeResult::Failed;
      } else if (change.bind && desktop_.user_.count(change.key.code) != 0) {
        results[i] = ChangeResult::Taken;
      } else {
        if (change.bind) {
          desktop_.bound_[change.key.code] = change.key.index;
        } else {
          desktop_.bound_.erase(change.key.code);
        }
        results[i] = ChangeResult::Done;
      }
    }
  }
  void Stop() override {
    std::lock_guard lock(desktop_.mutex_);
    // Leaves bound_ as it is: chords go away only by an unbind or a reload.
    desktop_.events_ = nullptr;
  }

 private:
  FakeChordDesktop& desktop_;
};

std::unique_ptr<Binder> FakeChordDesktop::MakeBinder() { return std::make_unique<FakeBinder>(*this); }

void FakeChordDesktop::TakeByUser(std::uint16_t keyCode) {
  std::lock_guard lock(mutex_);
  user_.insert(keyCode);
}

void FakeChordDesktop::Press(std::uint16_t keyCode) {
  std::lock_guard lock(mutex_);
  if (otherMode_) return;  // another set of bindings is in force
  const auto bound = bound_.find(keyCode);
  if (bound != bound_.end() && events_ != nullptr) events_->Pressed(bound->second);
}

void FakeChordDesktop::Reload() {
  std::lock_guard lock(mutex_);
  // Cleared before Lost is sent, so the receiver rebinds from nothing; the user's own chords stay.
  bound_.clear();
  if (events_ != nullptr) events_->Lost();
}

void FakeChordDesktop::EnterOtherMode() {
  std::lock_guard lock(mutex_);
  otherMode_ = true;
}

void FakeChordDesktop::LeaveOtherMode() {
  std::lock_guard lock(mutex_);
  otherMode_ = false;
  if (events_ != nullptr) events_->Ready();
}

void FakeChordDesktop::RefuseNext(int changes) {
  std::lock_guard lock(mutex_);
  refuse_ = changes;
}

std::map<std::uint16_t, int> FakeChordDesktop::Bound() {
  std::lock_guard lock(mutex_);
  return bound_;
}

int FakeChordDesktop::Applies() {
  // Counts calls of Apply, not changes, and includes calls in which every change was deferred.
  std::lock_guard lock(mutex_);
  return applies_;
}

}  // namespace quarvel::platform::input::testing
