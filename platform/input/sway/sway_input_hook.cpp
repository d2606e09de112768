/*
 * Keeps sway's bindings equal to the keys the engine would consume, and turns their events into
 * key messages for the hook. One thread polls sway's events, the desktop's window list and an
 * eventfd through which other threads wake it. Each pass handles what arrived first and then, if
 * something changed, was asked for or the interval ran out, syncs the desktop, asks for the wanted
 * keys and sends sway the difference. The plan and the command connection belong to that thread
 * while it runs; the destructor uses them only after joining it.
 */
#include "platform/input/sway/sway_input_hook.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/desktop/wlr/sway_ipc.h"
#include "platform/input/key_message.h"
#include "platform/input/resync_handshake.h"
#include "platform/input/sway/binding_plan.h"
#include "platform/input/sway/sway_chords.h"

namespace quarvel::platform::input {

namespace {

using Clock = std::chrono::steady_clock;

// The WM_CHAR message of a key table combination (scan code << 8 | Alt 1, Ctrl 2, Shift 4).
pm::QMSG MessageOf(std::uint16_t keyCode) {
  // Example: 0x1E05 is scan code 0x1E with Alt (0x01) and Shift (0x04). These bits differ from the
  // kChord bits of sway's chords, so the two must not be mixed.
  const ModifierMasks masks;
  KeyEvent event;
  event.scanCode = static_cast<std::uint8_t>(keyCode >> 8);
  if ((keyCode & 0x01) != 0) event.state |= masks.alt;
  if ((keyCode & 0x02) != 0) event.state |= masks.control;
  if ((keyCode & 0x04) != 0) event.state |= masks.shift;
  return MakeKeyMessage(event, masks);
}

// sway answers a command list with an array of results, and one failed command makes the whole
// list count as failed. The parser is told not to throw, so a malformed reply ends up as no array.
bool CommandsSucceeded(const std::optional<std::string>& reply) {
  if (!reply) return false;
  const nlohmann::json results = nlohmann::json::parse(*reply, nullptr, false);
  if (!results.is_array()) return false;
  for (const nlohmann::json& result : results) {
    if (!result.is_object() || !result.value("success", false)) return false;
  }
  return true;
}

}  // namespace

class SwayHookThread {
 public:
  SwayHookThread(SwayHookOptions options, std::unique_ptr<wlr::SwayIpc> events,
                 std::unique_ptr<wlr::SwayIpc> commands, std::unique_ptr<ChordNames> names,
                 std::set<Chord> configured)
      : options_(std::move(options)),
        events_(std::move(events)),
        commands_(std::move(commands)),
        names_(std::move(names)),
        plan_(*names_, std::move(configured), options_.keyName) {
    wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    options_.desktop->List().SetOnChange([this] { Changed(); });
  }

  // Must not run on the hook's own thread, for instance from onCompositorGone, since a thread
  // cannot join itself. The order matters: stop is set before the wake, the plan is touched only
  // after the join, and the eventfd is closed once the window list can no longer call Changed.
  ~SwayHookThread() {
    stop_.store(true);
    Wake();
    if (thread_.joinable()) thread_.join();
    options_.desktop->List().SetOnChange(nullptr);
    const std::string release = plan_.ReleaseAll();
    if (!release.empty() && !gone_) commands_->Request(wlr::ipc::kRunCommand, release);
    if (wakeFd_ >= 0) close(wakeFd_);
  }

  // The thread must be running before the request, because only its loop answers it.
  void Run() {
    thread_ = std::thread([this] { Loop(); });
    RequestResync();
  }

  // Not for callbacks on the hook's thread: they would wait for an answer that only their own
  // thread can give.
  void RequestResync() {
    resync_.RequestAndWait([this] { Wake(); });
  }

  // The definitions changed: the set is computed again at once. Never waits, so that it
  // can be called with the engine lock held.
  void DefinitionsChanged() {
    definitionsChanged_.store(true);
    Wake();
  }

 private:
  // A window appeared, closed or changed: the set is computed again at once.
  void Changed() {
    // Only the first change since the last rebinding sets the time, so the delay told to onRebind
    // counts from the oldest one: changes at 100 and 130 with sway done at 150 give 50.
    std::int64_t none = 0;
    changedAt_.compare_exchange_strong(none, Clock::now().time_since_epoch().count());
    Wake();
  }

  void Wake() {
    const std::uint64_t one = 1;
    // A failed write can be ignored when the counter is full, as the eventfd is then readable
    // anyway.
    if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
  }

  void Loop() {
    // Due at once, so the first pass binds the keys without waiting for an event.
    auto nextResync = Clock::now();
    while (!stop_.load()) {
      pollfd fds[3] = {{events_->Fd(), POLLIN, 0},
                       {options_.desktop->List().Fd(), POLLIN, 0},
                       {wakeFd_, POLLIN, 0}};
      // An overdue time is raised to 0 below, because poll takes a negative timeout as waiting
      // without limit.
      const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(nextResync - Clock::now());
      ::poll(fds, 3, static_cast<int>(std::max<std::int64_t>(0, wait.count())));
      if (stop_.load()) break;

      std::uint64_t requested = 0;
      if ((fds[2].revents & POLLIN) != 0) {
        std::uint64_t count = 0;
        (void)!read(wakeFd_, &count, sizeof count);
        // Read after the eventfd is drained: a wake that comes after the drain leaves it readable,
        // so its request is seen in the next pass at the latest.
        requested = resync_.Pending();
      }
      bool alive = true;
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) alive = HandleEvent();
      if ((fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
        // Dispatch stands before `alive` so that it runs even when sway's connection has just
        // failed.
        alive = options_.desktop->List().Dispatch() && alive;
      }
      if (!alive) {
        Gone();
        break;
      }
      const bool due = Clock::now() >= nextResync;
      // Cleared before Rebind, so that a change made while it runs sets the flag again and gets a
      // pass of its own.
      const bool definitions = definitionsChanged_.exchange(false);
      if (due || requested != 0 || definitions || changedAt_.load() != 0) {
        Rebind();
        nextResync = Clock::now() + options_.resyncInterval;
      }
      if (requested != 0) resync_.Answer(requested);
    }
    // Reached by both ways out of the loop, since no later pass can answer a request still
    // pending.
    resync_.Finish();
  }

  // False when sway has gone.
  bool HandleEvent() {
    const std::optional<wlr::IpcMessage> message = events_->Receive();
    if (!message || message->type == wlr::ipc::kEventShutdown) return false;
    if (message->type == wlr::ipc::kEventWindow) {
      Changed();  // a move to the scratchpad, a focus change: the protocol may not tell
    } else if (message->type == wlr::ipc::kEventBinding) {
      const int keyIndex = BoundKeyOfEvent(message->payload);
      if (keyIndex >= 0) Press(keyIndex);
    }
    return true;
  }

  void Press(int keyIndex) {
    // The index was checked against kBindableKeys by BoundKeyOfEvent. The event may be older than
    // the last rebinding, so the key can be gone from the plan.
    const std::uint16_t keyCode = plan_.Held()[static_cast<std::size_t>(keyIndex)];
    if (keyCode == 0) return;  // unbound meanwhile
    options_.desktop->Sync();
    pm::QMSG message = MessageOf(keyCode);
    // On kFalse, Changed leaves a time in changedAt_, which makes the same pass of the loop rebind
    // after this event.
    if (options_.hook(options_.hab, &message, 1) == pm::kFalse) {
      // The set was out of date: the press found nothing to do and is lost. Bind anew.
      Changed();
    }
  }

  void Rebind() {
    // Synced first: the changes it brings in count as the ones this rebinding follows.
    options_.desktop->Sync();
    std::int64_t changedAt = changedAt_.exchange(0);
    BoundKeys wanted{};
    options_.consumedKeys(wanted);
    std::vector<std::string> reports;
    const std::string commands = plan_.Update(wanted, reports);
    for (const std::string& report : reports) std::fprintf(stderr, "quarvel: %s\n", report.c_str());
    // When the set is unchanged, sway is not asked and onRebind is not called, which keeps the
    // periodic passes cheap.
    if (commands.empty()) return;
    // The query reads the events that arrived meanwhile: a change it brought in is the one
    // this rebinding follows. It stays set, so the set is computed once more.
    if (changedAt == 0) changedAt = changedAt_.load();
    if (!CommandsSucceeded(commands_->Request(wlr::ipc::kRunCommand, commands))) {
      // Printed once in the hook's life; otherwise a lasting refusal could repeat it at every
      // resync.
      if (!refusedReported_) {
        refusedReported_ = true;
        std::fprintf(stderr, "quarvel: sway refused to change the hot-key bindings: %s\n",
                     commands.c_str());
      }
      plan_.Rollback();
      return;
    }
    // A rebinding that only the interval, a resync or new definitions called for has no window
    // change to measure from, so nothing is reported.
    if (changedAt != 0 && options_.onRebind) {
      options_.onRebind(Clock::now().time_since_epoch() - Clock::duration(changedAt));
    }
  }

  void Gone() {
    gone_ = true;
    if (options_.onCompositorGone) options_.onCompositorGone();
  }

  // The desktop is not owned and must outlive this object, whose destructor still uses its window
  // list.
  SwayHookOptions options_;
  std::unique_ptr<wlr::SwayIpc> events_;
  std::unique_ptr<wlr::SwayIpc> commands_;
  // Declared before plan_, because members are built in this order and the plan's constructor is
  // given *names_.
  std::unique_ptr<ChordNames> names_;
  BindingPlan plan_;
  int wakeFd_ = -1;
  // Written on the hook's thread and read by the destructor after the join, so it needs no atomic.
  bool gone_ = false;
  bool refusedReported_ = false;
  std::atomic<std::int64_t> changedAt_{0};  // steady clock ticks; 0: nothing changed
  std::atomic<bool> definitionsChanged_{false};

  std::thread thread_;
  std::atomic<bool> stop_{false};
  ResyncHandshake resync_;
};

std::unique_ptr<SwayInputHook> SwayInputHook::Start(SwayHookOptions options, std::string* error) {
  if (options.hook == nullptr || !options.consumedKeys || options.desktop == nullptr) {
    if (error != nullptr) *error = "the sway hook needs a hook, a key set and a desktop";
    return nullptr;
  }
  // Two connections, so that replies to commands do not have to be picked out from among the
  // events.
  std::unique_ptr<wlr::SwayIpc> events = wlr::SwayIpc::Connect(nullptr, error);
  std::unique_ptr<wlr::SwayIpc> commands = wlr::SwayIpc::Connect(nullptr, error);
  if (events == nullptr || commands == nullptr) return nullptr;
  // Subscribed before any key is bound, so that the first press of a bound key is already
  // reported.
  if (!CommandsSucceeded("[" + events->Request(wlr::ipc::kSubscribe,
                                               R"(["binding","window","shutdown"])")
                                   .value_or("") +
                         "]")) {
    if (error != nullptr) *error = "sway refused to report key bindings";
    return nullptr;
  }
  std::unique_ptr<ChordNames> names = ChordNames::Create();
  if (names == nullptr) {
    if (error != nullptr) *error = "no keyboard layout to name the keys (xkeyboard-config)";
    return nullptr;
  }
  // The chords sway's own configuration binds are left to it.
  std::set<Chord> configured;
  const nlohmann::json config =
      nlohmann::json::parse(commands->Request(wlr::ipc::kGetConfig, "").value_or(""), nullptr, false);
  if (config.is_object()) configured = ConfiguredChords(config.value("config", ""));

  auto thread = std::make_unique<SwayHookThread>(std::move(options), std::move(events),
                                                 std::move(commands), std::move(names),
                                                 std::move(configured));
  thread->Run();
  // The constructor is private, so make_unique cannot be used here.
  return std::unique_ptr<SwayInputHook>(new SwayInputHook(std::move(thread)));
}

SwayInputHook::SwayInputHook(std::unique_ptr<SwayHookThread> thread) : thread_(std::move(thread)) {}
// Defined here because SwayHookThread is incomplete in the header, and unique_ptr needs the whole
// type to delete it.
SwayInputHook::~SwayInputHook() = default;

void SwayInputHook::Resync() { thread_->RequestResync(); }

void SwayInputHook::DefinitionsChanged() { thread_->DefinitionsChanged(); }

}  // namespace quarvel::platform::input
