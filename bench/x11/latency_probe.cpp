// Measures how long a switch takes: from the moment it is asked for (a synthetic key press
// through XTEST, or the start of a command) until _NET_ACTIVE_WINDOW names the target.
//
//   qv_latency_probe [--timeout MS] PRESSES CASE CASE
//     CASE: key:KEYCODE:MODKEYCODES:WINDOW   e.g. key:38:37+50:0x400005 (Ctrl+Shift+A)
//           cmd:WINDOW:ARG0,ARG1,...         e.g. cmd:0x400005:xdotool,search,...
// The cases alternate, so every press changes the active window. One latency in
// microseconds per line on standard output; "timeout" when the window did not become
// active within 2 s (or MS).
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

// Handed to posix_spawnp, so a command case inherits this program's environment, DISPLAY included.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// A key case fills `keycode` and `modifiers`, a command case fills `argv`; both set `target`.
struct Case {
  bool isKey = false;
  xcb_keycode_t keycode = 0;
  std::vector<xcb_keycode_t> modifiers;
  xcb_window_t target = 0;
  std::vector<std::string> argv;
};

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  std::stringstream in(text);
  // An empty text gives no parts and a separator at the very end adds none, but an empty part in
  // the middle is kept: key:38::0x400005 still has four parts and simply means no modifiers.
  for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
  return parts;
}

bool ParseCase(const std::string& text, Case& out) {
  const std::vector<std::string> parts = Split(text, ':');
  if (parts.size() == 4 && parts[0] == "key") {
    out.isKey = true;
    out.keycode = static_cast<xcb_keycode_t>(std::stoul(parts[1]));
    for (const std::string& m : Split(parts[2], '+')) {
      out.modifiers.push_back(static_cast<xcb_keycode_t>(std::stoul(m)));
    }
    out.target = static_cast<xcb_window_t>(std::stoul(parts[3], nullptr, 16));
    return true;
  }
  // The search starts after "cmd:", so it finds the colon behind the window. In
  // cmd:0x400005:xdotool,search that is index 12, and the window is the 8 characters from index 4.
  // Later colons stay in the arguments.
  const std::size_t second = text.find(':', 4);
  if (text.rfind("cmd:", 0) == 0 && second != std::string::npos) {
    out.target = static_cast<xcb_window_t>(std::stoul(text.substr(4, second - 4), nullptr, 16));
    out.argv = Split(text.substr(second + 1), ',');
    return !out.argv.empty();
  }
  return false;
}

xcb_window_t ActiveWindow(xcb_ewmh_connection_t& ewmh) {
  xcb_window_t active = 0;
  // Each call costs a round trip to the server. A failed read gives 0, the same as no active
  // window.
  if (!xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, 0), &active,
                                        nullptr)) {
    return 0;
  }
  return active;
}

void Key(xcb_connection_t* c, std::uint8_t type, xcb_keycode_t keycode, xcb_window_t root) {
  // XTEST takes this time as a delay; XCB_CURRENT_TIME is 0, so the server acts at once.
  xcb_test_fake_input(c, type, keycode, XCB_CURRENT_TIME, root, 0, 0, 0);
}

// Returns the child to reap for a command, 0 for a key press, and -1 when the command could not be
// started; the caller then still waits, and reports a timeout.
pid_t Trigger(xcb_connection_t* c, const Case& test, xcb_window_t root) {
  if (test.isKey) {
    for (xcb_keycode_t m : test.modifiers) Key(c, XCB_KEY_PRESS, m, root);
    Key(c, XCB_KEY_PRESS, test.keycode, root);
    Key(c, XCB_KEY_RELEASE, test.keycode, root);
    // Released in reverse order, as a hand would: 37+50 goes down as 37, 50 and comes up as 50,
    // 37.
    for (auto m = test.modifiers.rbegin(); m != test.modifiers.rend(); ++m) {
      Key(c, XCB_KEY_RELEASE, *m, root);
    }
    xcb_flush(c);
    return 0;
  }
  std::vector<char*> argv;
  // The pointers borrow the strings of `test`, which outlive the spawn call; the list must end
  // with a null pointer.
  for (const std::string& a : test.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  return child;
}

// Waits for a PropertyNotify of _NET_ACTIVE_WINDOW that names `target`.
bool WaitActive(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, xcb_window_t target,
                Clock::time_point deadline) {
  // The switch may be complete before the first look at the queue, so the property is read once
  // without waiting for an event.
  if (ActiveWindow(ewmh) == target) return true;
  while (Clock::now() < deadline) {
    // Polled, because xcb_wait_for_event has no time limit and would sleep past the deadline.
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (event == nullptr) {
      // A broken connection also yields no events, so without this test the loop would spin until
      // the deadline.
      if (xcb_connection_has_error(c)) return false;
      struct timespec pause = {0, 100000};  // 0.1 ms between looks at the queue
      nanosleep(&pause, nullptr);
      continue;
    }
    // The mask drops the top bit, which marks events sent by another client.
    const bool relevant = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                          reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                              ewmh._NET_ACTIVE_WINDOW;
    std::free(event);
    // The event says only that the property changed, not to what, so the value is read again; a
    // change to another window keeps the loop waiting.
    if (relevant && ActiveWindow(ewmh) == target) return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  long timeoutMs = 2000;
  if (argc > 2 && std::string(argv[1]) == "--timeout") {
    timeoutMs = std::atol(argv[2]);
    // Shifts the arguments so that argv[1] is PRESSES again, with or without the option.
    argc -= 2;
    argv += 2;
  }
  if (argc < 4) {
    std::fprintf(stderr, "usage: qv_latency_probe PRESSES CASE CASE\n");
    return 2;
  }
  const int presses = std::atoi(argv[1]);
  std::vector<Case> cases;
  for (int i = 2; i < argc; ++i) {
    Case test;
    if (!ParseCase(argv[i], test)) {
      std::fprintf(stderr, "qv_latency_probe: bad case %s\n", argv[i]);
      return 2;
    }
    cases.push_back(test);
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c)) return 1;
  xcb_ewmh_connection_t ewmh;
  if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr)) return 1;
  const xcb_window_t root = ewmh.screens[0]->root;
  // Without this mask on the root window no PropertyNotify would arrive, and WaitActive would see
  // only its first reading.
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  xcb_flush(c);

  for (int i = 0; i < presses; ++i) {
    const Case& test = cases[static_cast<std::size_t>(i) % cases.size()];
    while (xcb_generic_event_t* old = xcb_poll_for_event(c)) std::free(old);
    // Taken after the old events are drained and before the trigger, so the time to start a
    // command counts as latency.
    const Clock::time_point start = Clock::now();
    const pid_t child = Trigger(c, test, root);
    const bool reached = WaitActive(c, ewmh, test.target, start + std::chrono::milliseconds(timeoutMs));
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start);
    // Reaped only after `elapsed` is taken, so the command's own exit is not measured.
    if (child > 0) waitpid(child, nullptr, 0);
    if (reached) {
      std::printf("%lld\n", static_cast<long long>(elapsed.count()));
    } else {
      std::printf("timeout\n");
    }
    std::fflush(stdout);
  }
  xcb_ewmh_connection_wipe(&ewmh);
  xcb_disconnect(c);
  return 0;
}
