#include "platform/input/binding_sync/binding_sync_capture.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/input/binding_sync/binding_record.h"
#include "platform/input/key_message.h"
#include "platform/input/resync_handshake.h"

namespace quarvel::platform::input {

namespace {

using Clock = std::chrono::steady_clock;

// The WM_CHAR message of a key table combination (scan code << 8 | Alt 1, Ctrl 2, Shift 4):
// that of its press on X, with the modifiers held before the key went down.
pm::QMSG MessageOf(std::uint16_t keyCode) {
  const ModifierMasks masks;
  KeyEvent event;
  event.scanCode = static_cast<std::uint8_t>(keyCode >> 8);
  event.state = GrabModifiers(event.scanCode, keyCode & 0x07, masks);
  return MakeKeyMessage(event, masks);
}

// What the binder reported, queued for the capture's thread.
struct BinderEvent {
  enum class Kind { Pressed, Lost, Ready, Gone } kind;
  int keyIndex = -1;
};

}  // namespace

class BindingSyncThread final : public BinderEvents {
 public:
  BindingSyncThread(std::unique_ptr<Binder> binder, BindingSyncOptions options)
      : binder_(std::move(binder)), options_(std::move(options)) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (!options_.report) {
      options_.report = [](const std::string& line) {
        std::fprintf(stderr, "quarvel: %s\n", line.c_str());
      };
    }
  }

  ~BindingSyncThread() override {
    stop_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  // Starts the thread; true once the first set is bound.
  bool Run(std::string* error) {
    std::future<std::optional<std::string>> started = started_.get_future();
    thread_ = std::thread([this] { Loop(); });
    const std::optional<std::string> failure = started.get();
    if (!failure) return true;
    if (error != nullptr) *error = *failure;
    thread_.join();
    return false;
  }

  void RequestResync() {
    resync_.RequestAndWait([this] { Wake(); });
  }

  void DefinitionsChanged() {
    definitionsChanged_.store(true);
    MarkChanged();
  }

  // BinderEvents, from the binder's thread: queued for the capture's.
  void Pressed(int keyIndex) override { Queue({BinderEvent::Kind::Pressed, keyIndex}); }
  void Lost() override { Queue({BinderEvent::Kind::Lost}); }
  void Ready() override { Queue({BinderEvent::Kind::Ready}); }
  void Gone() override { Queue({BinderEvent::Kind::Gone}); }

 private:
  void Queue(BinderEvent event) {
    {
      std::lock_guard lock(queueMutex_);
      queue_.push_back(event);
    }
    Wake();
  }

  void Wake() {
    const std::uint64_t one = 1;
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
  }

  // Something changed that can change the wanted set: the time of the first such change
  // since the last rebinding is kept, for onRebind.
  void MarkChanged() {
    std::int64_t none = 0;
    changedAt_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    Wake();
  }

  void Loop() {
    std::string error;
    if (!binder_->Start(*this, &error)) {
      started_.set_value(error.empty() ? binder_->DesktopName() + " cannot be reached" : error);
      return;
    }
    if (options_.desktop != nullptr) options_.desktop->SetOnChange([this] { MarkChanged(); });
    ReportTakenAmong(BoundNow());
    Rebind();
    started_.set_value(std::nullopt);

    std::vector<pollfd> fds{{wakeFd_, POLLIN, 0}};
    if (options_.desktop != nullptr) {
      for (const int fd : options_.desktop->EventFds()) fds.push_back({fd, POLLIN, 0});
    }
    bool gone = false;
    while (!stop_.load() && !gone) {
      ::poll(fds.data(), fds.size(), PollTimeout());
      if (stop_.load()) break;
      std::uint64_t count = 0;
      (void)!read(wakeFd_, &count, sizeof count);
      const std::uint64_t requested = resync_.Pending();

      bool dirty = false;
      for (std::size_t i = 1; i < fds.size(); ++i) {
        if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
          gone = !options_.desktop->Dispatch() || gone;
          break;  // Dispatch reads every descriptor
        }
      }
      std::deque<BinderEvent> events;
      {
        std::lock_guard lock(queueMutex_);
        events.swap(queue_);
      }
      bool lost = false;
      for (const BinderEvent& event : events) {
        switch (event.kind) {
          case BinderEvent::Kind::Pressed:
            if (!gone && Press(event.keyIndex)) dirty = true;
            break;
          case BinderEvent::Kind::Lost: lost = true; break;
          case BinderEvent::Kind::Ready:
            deferred_ = false;
            dirty = true;
            break;
          case BinderEvent::Kind::Gone: gone = true; break;
        }
      }
      if (gone) break;
      if (lost) {
        record_.Forget();
        asked_ = {};
        deferred_ = false;
        ReportTakenAmong(BoundNow());
        dirty = true;
      }
      if (definitionsChanged_.exchange(false)) {
        ReportTakenAmong(BoundNow());
        dirty = true;
      }
      if (changedAt_.load() != 0) dirty = true;
      if (retryAt_ && Clock::now() >= *retryAt_) dirty = true;
      if (dirty || requested != 0) Rebind();
      if (requested != 0) resync_.Answer(requested);
    }
    if (options_.desktop != nullptr) options_.desktop->SetOnChange(nullptr);
    if (gone) {
      if (options_.onDesktopGone) options_.onDesktopGone();
    } else {
      Release();
    }
    binder_->Stop();
    resync_.Finish();
  }

  int PollTimeout() const {
    if (!retryAt_) return -1;
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(*retryAt_ - Clock::now());
    return static_cast<int>(std::max<std::int64_t>(0, wait.count() + 1));
  }

  BoundKeys BoundNow() const {
    BoundKeys keys{};
    if (options_.boundKeys) options_.boundKeys(keys);
    return keys;
  }

  // Asks who holds the keys of `keys` not asked yet, and reports each one another owner
  // holds, once.
  void ReportTakenAmong(const BoundKeys& keys) {
    for (int i = 0; i < kBindableKeys; ++i) {
      const auto slot = static_cast<std::size_t>(i);
      if (keys[slot] == 0 || asked_[slot]) continue;
      asked_[slot] = true;
      const std::string owner = binder_->TakenBy({i, keys[slot]});
      if (!owner.empty() && record_.MarkTaken(i)) {
        options_.report(KeyName(i) + " is bound by " + owner +
                        " and stays with it; the other hot keys work.");
      }
    }
  }

  std::string KeyName(int keyIndex) const {
    std::string name = options_.keyName ? options_.keyName(keyIndex) : std::string();
    return name.empty() ? "key index " + std::to_string(keyIndex) : name;
  }

  // Hands a press of a held chord to the hook. True when the press may have changed
  // what is wanted (it always may: it moves cycle and ring positions).
  bool Press(int keyIndex) {
    if (keyIndex < 0 || keyIndex >= kBindableKeys) return false;
    const std::uint16_t keyCode = record_.Held()[static_cast<std::size_t>(keyIndex)];
    if (keyCode == 0) return false;  // unbound meanwhile: a late event
    if (options_.desktop != nullptr && !options_.desktop->Sync()) return false;
    pm::QMSG message = MessageOf(keyCode);
    options_.hook(options_.hab, &message, 1);
    return true;
  }

  void Rebind() {
    // Caught up first: what it brings in counts as what this rebinding follows.
    if (options_.desktop != nullptr) options_.desktop->CatchUp();
    std::int64_t changedAt = changedAt_.exchange(0);
    if (deferred_) return;  // Ready() brings the next try
    BoundKeys wanted{};
    options_.consumedKeys(wanted);
    ReportTakenAmong(wanted);
    const std::vector<ChordChange> changes = record_.Plan(wanted);
    retryAt_.reset();
    if (changes.empty()) {
      PlanSwitches();
      return;
    }
    // The change read while the set was computed is one this rebinding follows too.
    if (changedAt == 0) changedAt = changedAt_.load();
    std::vector<ChangeResult> results(changes.size(), ChangeResult::Failed);
    binder_->Apply(changes, results);
    const ApplyOutcome outcome = record_.Take(changes, results);
    PlanSwitches();
    Report(outcome);
    if (outcome.deferred) deferred_ = true;
    if (outcome.refused) retryAt_ = Clock::now() + options_.retryAfter;
    if (changedAt != 0 && options_.onRebind) {
      options_.onRebind(Clock::now().time_since_epoch() - Clock::duration(changedAt));
    }
  }

  // Tells the binder where each key's press would switch now, after the set is in place.
  void PlanSwitches() {
    if (!options_.switchTargets) return;
    switchTargets_.fill(0);
    options_.switchTargets(switchTargets_);
    binder_->PlanSwitches(switchTargets_);
  }

  void Report(const ApplyOutcome& outcome) {
    const std::string desktop = binder_->DesktopName();
    for (const int key : outcome.newlyTaken) {
      options_.report(KeyName(key) + " is bound by another owner on " + desktop +
                      " and stays with it; the other hot keys work.");
    }
    for (const int key : outcome.newlyRefused) {
      options_.report(desktop + " refused to change the binding of " + KeyName(key) +
                      "; Quarvel tries again.");
    }
    for (const int key : outcome.newlyUnnamed) {
      options_.report(KeyName(key) + " has no key on this keyboard in " + desktop + ".");
    }
  }

  // Unbinds everything held; a refusal is said, since the chord stays bound.
  void Release() {
    const std::vector<ChordChange> changes = record_.PlanRelease();
    if (changes.empty()) return;
    std::vector<ChangeResult> results(changes.size(), ChangeResult::Failed);
    binder_->Apply(changes, results);
    record_.Take(changes, results);
    for (int i = 0; i < kBindableKeys; ++i) {
      if (record_.Held()[static_cast<std::size_t>(i)] != 0) {
        options_.report(binder_->DesktopName() + " kept Quarvel's binding of " + KeyName(i) +
                        " after the end.");
      }
    }
  }

  std::unique_ptr<Binder> binder_;
  BindingSyncOptions options_;
  BindingRecord record_;
  std::array<bool, kBindableKeys> asked_{};  // TakenBy asked since the start or the last loss
  std::array<std::uint32_t, kBindableKeys> switchTargets_{};
  bool deferred_ = false;
  std::optional<Clock::time_point> retryAt_;

  int wakeFd_ = -1;
  std::mutex queueMutex_;
  std::deque<BinderEvent> queue_;
  std::atomic<std::int64_t> changedAt_{0};  // steady clock ticks; 0: nothing changed
  std::atomic<bool> definitionsChanged_{false};
  std::atomic<bool> stop_{false};
  std::promise<std::optional<std::string>> started_;
  std::thread thread_;
  ResyncHandshake resync_;
};

std::unique_ptr<BindingSyncCapture> BindingSyncCapture::Start(std::unique_ptr<Binder> binder,
                                                              BindingSyncOptions options,
                                                              std::string* error) {
  if (binder == nullptr || options.hook == nullptr || !options.consumedKeys) {
    if (error != nullptr) *error = "the capture needs a binder, a hook and the consumed keys";
    return nullptr;
  }
  auto thread = std::make_unique<BindingSyncThread>(std::move(binder), std::move(options));
  if (!thread->Run(error)) return nullptr;
  return std::unique_ptr<BindingSyncCapture>(new BindingSyncCapture(std::move(thread)));
}

BindingSyncCapture::BindingSyncCapture(std::unique_ptr<BindingSyncThread> thread)
    : thread_(std::move(thread)) {}
BindingSyncCapture::~BindingSyncCapture() = default;

void BindingSyncCapture::Resync() { thread_->RequestResync(); }

void BindingSyncCapture::DefinitionsChanged() { thread_->DefinitionsChanged(); }

}  // namespace quarvel::platform::input
