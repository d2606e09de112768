#include "platform/input/input_thread.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/input/keyboard_info.h"

namespace quarvel::platform::input {

InputThread::InputThread(xcb_connection_t* connection, InputHookOptions options)
    : connection_(connection), options_(std::move(options)) {
  root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
  symbols_ = xcb_key_symbols_alloc(connection_);
  wakeFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (!EnableDetectableAutoRepeat(connection_)) {
    std::fprintf(stderr, "quarvel: the X server has no detectable auto-repeat; a held hot key "
                         "also reports releases.\n");
  }
  grabs_ = std::make_unique<GrabSet>(connection_, root_, options_.keyName);
  LearnKeyboard();
}

InputThread::~InputThread() {
  stop_.store(true);
  Wake();
  if (thread_.joinable()) thread_.join();
  grabs_->ReleaseAll();
  if (symbols_ != nullptr) xcb_key_symbols_free(symbols_);
  if (wakeFd_ >= 0) close(wakeFd_);
  xcb_disconnect(connection_);
}

void InputThread::Run() {
  thread_ = std::thread([this] { Loop(); });
  RequestResync();
}

void InputThread::RequestResync() {
  resync_.RequestAndWait([this] { Wake(); });
}

void InputThread::NotifyChanged() {
  changed_.store(true);
  Wake();
}

void InputThread::Wake() {
  const std::uint64_t one = 1;
  if (wakeFd_ >= 0) (void)!write(wakeFd_, &one, sizeof one);
}

void InputThread::LearnKeyboard() {
  const bool haveNames = QueryKeyNames(connection_, names_);
  map_ = std::make_unique<ScanCodeMap>(haveNames ? &names_ : nullptr);
  masks_ = QueryModifierMasks(connection_, symbols_);
}

bool InputThread::ReadBoundKeys() {
  if (!options_.boundKeys) return false;
  BoundKeys now{};
  options_.boundKeys(now);
  if (now == bound_) return false;
  bound_ = now;
  return true;
}

void InputThread::Loop() {
  const int xFd = xcb_get_file_descriptor(connection_);
  const InputHookOptions::Companion& companion = options_.companion;
  bool started = false;
  while (!stop_.load()) {
    if (changed_.exchange(false)) replan_ = true;
    if (const std::uint64_t request = resync_.Pending(); request > requestSeen_) {
      requestSeen_ = request;
      replan_ = true;
    }
    // A plan under way is finished first: its batches are already counted on.
    if (replan_ && !grabs_->Busy()) {
      replan_ = false;
      ReadBoundKeys();
      grabs_->Plan(bound_, *map_, masks_);
      answerAfterPlan_ = requestSeen_;
    }
    // Key events first: they wait frozen for their verdict, a batch of grabs does not.
    HandleQueuedEvents();
    if (grabs_->Busy()) {
      grabs_->SendBatch();
      continue;
    }
    if (answerAfterPlan_ != 0 && !replan_) {
      resync_.Answer(answerAfterPlan_);
      answerAfterPlan_ = 0;
    }
    if (xcb_connection_has_error(connection_) != 0) {
      std::fprintf(stderr, "quarvel: the connection to the X server is lost; hot keys are off.\n");
      break;
    }
    if (replan_) continue;
    if (!started && companion.pump) {
      // The keys are live; now what a key press will look at is asked for, and taken in
      // as it comes, between key events and changes of the grabs.
      started = true;
      companion.pump();
      continue;
    }
    // No timeout: X events and wake-ups (a change, a resync, the stop) end the wait.
    pollfd fds[3] = {{xFd, POLLIN, 0}, {wakeFd_, POLLIN, 0}, {companion.fd, POLLIN, 0}};
    const nfds_t count = companion.fd >= 0 && companion.pump ? 3 : 2;
    if (poll(fds, count, -1) <= 0) continue;
    if ((fds[1].revents & POLLIN) != 0) {
      std::uint64_t wakeUps = 0;
      (void)!read(wakeFd_, &wakeUps, sizeof wakeUps);
    }
    if (count == 3 && fds[2].revents != 0) companion.pump();
  }
  resync_.Finish();
}

void InputThread::HandleQueuedEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
    HandleEvent(event);
    std::free(event);
  }
}

void InputThread::HandleEvent(xcb_generic_event_t* event) {
  switch (event->response_type & 0x7F) {
    case XCB_KEY_PRESS:
      HandleKey(*reinterpret_cast<xcb_key_press_event_t*>(event), false);
      break;
    case XCB_KEY_RELEASE:
      HandleKey(*reinterpret_cast<xcb_key_press_event_t*>(event), true);
      break;
    case XCB_MAPPING_NOTIFY: {
      auto* mapping = reinterpret_cast<xcb_mapping_notify_event_t*>(event);
      xcb_refresh_keyboard_mapping(symbols_, mapping);
      if (mapping->request != XCB_MAPPING_POINTER) {
        // Keys keep their grabs where the new keymap keeps their keycode and modifiers.
        LearnKeyboard();
        replan_ = true;
      }
      break;
    }
    default: break;  // errors of unchecked requests and anything else: nothing to answer
  }
}

namespace {

// A key event's verdict on its way from the engine to the server.
struct Verdict {
  InputThread* thread;
  const xcb_key_press_event_t* key;
  bool release;
  bool given = false;
};

}  // namespace

void InputThread::GiveVerdict(void* context, pm::BOOL consumed) {
  auto* verdict = static_cast<Verdict*>(context);
  if (verdict->given) return;
  verdict->given = true;
  verdict->thread->Answer(*verdict->key, verdict->release, consumed != pm::kFalse);
}

void InputThread::HandleKey(const xcb_key_press_event_t& key, bool release) {
  const std::optional<std::uint8_t> scanCode =
      map_->ScanCodeOf(key.detail, (key.state & masks_.alt) != 0);
  Verdict verdict{this, &key, release};
  pm::BOOL consumed = pm::kFalse;
  if (scanCode) {
    const KeyEvent keyEvent{*scanCode, release, key.state, key.time, key.root_x, key.root_y};
    pm::QMSG message = MakeKeyMessage(keyEvent, masks_);
    if (!release) {
      const InputHookOptions::Companion& companion = options_.companion;
      if (companion.pump) companion.pump();  // what has come about the windows
      if (options_.onKeyPress) options_.onKeyPress(key.time);
    }
    if (options_.decide != nullptr) {
      consumed = options_.decide(options_.hab, &message, pm::kTrue, &GiveVerdict, &verdict);
    } else if (options_.hook != nullptr) {
      consumed = options_.hook(options_.hab, &message, pm::kTrue);
    }
  }
  GiveVerdict(&verdict, consumed);  // when the entry did not
  // A binding changed since the last look is grabbed before the next key comes.
  if (ReadBoundKeys()) replan_ = true;
}

void InputThread::Answer(const xcb_key_press_event_t& key, bool release, bool consumed) {
  // The release of the key whose press started the grab ends the grab, and the server
  // goes on without waiting for an answer: one sent all the same could arrive once the
  // next grab has begun, with the same time stamp when keys come fast, and would be taken
  // as the verdict on that grab's key. Every other event of a grab waits for its verdict.
  if (release && key.detail == grabbed_) {
    grabbed_ = 0;
    return;
  }
  xcb_allow_events(connection_, consumed ? XCB_ALLOW_SYNC_KEYBOARD : XCB_ALLOW_REPLAY_KEYBOARD,
                   key.time);
  xcb_flush(connection_);
  // Consumed, the grab goes on (SyncKeyboard); replayed, it has ended.
  if (!consumed) {
    grabbed_ = 0;
  } else if (grabbed_ == 0) {
    grabbed_ = key.detail;
  }
}

}  // namespace quarvel::platform::input
