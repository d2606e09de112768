/*
 * Binds and unbinds chords through sway's IPC and passes presses, reloads and sway's end on to a
 * BinderEvents. Two connections keep the threads apart: the reader thread blocks on the event
 * connection, while the capture's thread sends commands on the other and waits for their answers.
 * The threads share a stale flag, set on a reload and consumed by TakenBy, and an eventfd through
 * which Stop wakes the reader. Start must succeed before chords are applied.
 */
#include "platform/input/sway/sway_binder.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <cstdlib>
#include <thread>

#include "platform/desktop/wlr/sway_ipc.h"
#include "platform/input/sway/sway_chords.h"
#include "platform/input/sway/sway_commands.h"

namespace quarvel::platform::input {

namespace {

namespace ipc = wlr::ipc;

constexpr std::uint32_t kEventWorkspace = 0x80000000;

// sway reports a configuration reload as a `workspace` event.
bool IsReload(std::string_view payload) {
  const nlohmann::json event = nlohmann::json::parse(payload, nullptr, false);
  return event.is_object() && event.value("change", "") == "reload";
}

// The user's bindings: the configuration sway answers with (the main file's text) and
// the files it includes, found from the main file's path.
UserBindings UserBindingsOf(std::string_view payload) {
  // An unreadable answer counts as an empty main file, and an unset SWAYSOCK as an empty path.
  const nlohmann::json config = nlohmann::json::parse(payload, nullptr, false);
  const char* socket = std::getenv("SWAYSOCK");
  return ReadUserBindings(config.is_object() ? config.value("config", "") : "",
                          SwayConfigPath(socket != nullptr ? socket : ""));
}

class SwayBinder final : public Binder {
 public:
  // The reader uses the connections and the eventfd, so it must be joined before the members go;
  // destroying a thread that is still joinable would also end the program.
  ~SwayBinder() override { Stop(); }

  std::string DesktopName() const override { return "sway"; }

  // The reader keeps a reference to `events`, which must stay alive until Stop has returned. Each
  // failure returns before the eventfd and the thread exist, so Stop then has nothing to undo.
  bool Start(BinderEvents& events, std::string* error) override {
    events_ = wlr::SwayIpc::Connect(nullptr, error);
    commands_ = wlr::SwayIpc::Connect(nullptr, error);
    if (events_ == nullptr || commands_ == nullptr) return false;
    const std::optional<std::string> subscribed =
        events_->Request(ipc::kSubscribe, R"(["binding","workspace","shutdown"])");
    if (!subscribed || subscribed->find("true") == std::string::npos) {
      if (error != nullptr) *error = "sway refused to report key bindings";
      return false;
    }
    if (!ReadConfiguration()) {
      if (error != nullptr) *error = "no keyboard layout to read sway's bindings (xkeyboard-config)";
      return false;
    }
    // Created before the thread starts, because Read polls it from its first round.
    stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    reader_ = std::thread([this, &events] { Read(events); });
    return true;
  }

  std::string TakenBy(const CaptureKey& key) override {
    // The exchange clears the flag before the configuration is read, so a reload that arrives
    // during the read sets it again and the next call reads once more. Apply does not look at the
    // flag; it uses what the last read left.
    if (configStale_.exchange(false)) ReadConfiguration();
    return user_ != nullptr && user_->Takes(key.code) ? "sway's own configuration" : "";
  }

  // results[i] belongs to changes[i], so `results` must be at least as long as `changes`.
  void Apply(std::span<const ChordChange> changes, std::span<ChangeResult> results) override {
    std::string commands;
    std::vector<std::size_t> sent;  // which change each command is
    for (std::size_t i = 0; i < changes.size(); ++i) {
      const ChordChange& change = changes[i];
      const std::string chord = BindcodeName(change.key.code);
      if (chord.empty()) {
        results[i] = ChangeResult::Unnamed;
        continue;
      }
      // Only a bind is checked against the user's chords; an unbind still goes out after the user
      // has taken the chord.
      if (change.bind && user_ != nullptr && user_->Takes(change.key.code)) {
        results[i] = ChangeResult::Taken;
        continue;
      }
      if (!commands.empty()) commands += "; ";
      commands += change.bind ? BindCommand(chord, change.key.index) : UnbindCommand(chord);
      sent.push_back(i);
      // No answer, a malformed one or one that is too short leaves this value in place.
      results[i] = ChangeResult::Failed;  // until sway's answer says otherwise
    }
    if (sent.empty()) return;
    const nlohmann::json answer = nlohmann::json::parse(
        commands_->Request(ipc::kRunCommand, commands).value_or(""), nullptr, false);
    if (!answer.is_array()) return;
    // The answers follow the order of the commands, not of the changes. If the second of three
    // changes is Taken, `sent` is {0, 2}, and answer[1] sets results[2].
    for (std::size_t n = 0; n < sent.size() && n < answer.size(); ++n) {
      const nlohmann::json& result = answer[n];
      if (!result.is_object()) continue;
      const std::size_t i = sent[n];
      if (result.value("success", false)) {
        results[i] = ChangeResult::Done;
      } else if (!changes[i].bind &&
                 result.value("error", "").find("Could not find binding") != std::string::npos) {
        results[i] = ChangeResult::Done;  // sway does not hold it: what the unbind wanted
      }
    }
  }

  // May be called again, as the destructor does: the thread is then no longer joinable and the
  // descriptor is -1. The eventfd is closed only after the join, since the reader may still be
  // polling it.
  void Stop() override {
    if (reader_.joinable()) {
      const std::uint64_t one = 1;
      (void)!write(stopFd_, &one, sizeof one);
      reader_.join();
    }
    if (stopFd_ >= 0) close(stopFd_);
    stopFd_ = -1;
  }

 private:
  void Read(BinderEvents& events) {
    for (;;) {
      pollfd fds[2] = {{events_->Fd(), POLLIN, 0}, {stopFd_, POLLIN, 0}};
      // An interrupted poll is simply repeated.
      if (::poll(fds, 2, -1) < 0) continue;
      // Checked first, so a stop request wins over events that are still waiting.
      if ((fds[1].revents & POLLIN) != 0) return;
      // A connection that has ended yields no message and is treated like a shutdown. The thread
      // then ends by itself, but Stop still has to join it.
      const std::optional<wlr::IpcMessage> message = events_->Receive();
      if (!message || message->type == ipc::kEventShutdown) {
        events.Gone();
        return;
      }
      if (message->type == ipc::kEventBinding) {
        // The user's own bindings raise this event too; they give -1 and are skipped.
        const int key = BoundKeyOfEvent(message->payload);
        if (key >= 0) events.Pressed(key);
      } else if (message->type == kEventWorkspace && IsReload(message->payload)) {
        // sway dropped every runtime binding and read its configuration anew.
        configStale_.store(true);
        // Comes after the flag is set, so a TakenBy call made in response already reads the new
        // configuration.
        events.Lost();
      }
    }
  }

  // On the capture's thread, with the command connection. False without a keymap.
  bool ReadConfiguration() {
    // Replaces the earlier chords even when Create fails, which leaves user_ null.
    user_ = UserChords::Create(UserBindingsOf(commands_->Request(ipc::kGetConfig, "").value_or("")));
    return user_ != nullptr;
  }

  std::unique_ptr<wlr::SwayIpc> events_;    // subscribed: read by the reader thread only
  std::unique_ptr<wlr::SwayIpc> commands_;  // the capture's thread only
  std::unique_ptr<UserChords> user_;  // the capture's thread only
  std::atomic<bool> configStale_{false};  // a reload happened: read the configuration again
  int stopFd_ = -1;
  std::thread reader_;
};

}  // namespace

std::unique_ptr<Binder> MakeSwayBinder() { return std::make_unique<SwayBinder>(); }

}  // namespace quarvel::platform::input
