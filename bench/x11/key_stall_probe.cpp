// How long a key press waits: presses one key again and again (XTEST) into a window of its
// own that has the focus, each once the one before has arrived, and prints when each was
// pressed and how long it took to arrive. A key that Quarvel grabs and passes on waits for
// Quarvel's verdict; while Quarvel changes its grabs, the longest wait shows how long a key
// can stall behind that work.
//
//   qv_key_stall_probe KEYCODE SECONDS
// Prints "ready" once its window has the focus, then one line per press:
// "<pressed at, steady clock in microseconds> <microseconds to arrive>", or
// "<pressed at> timeout" after a second without it.
#include <poll.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

long long Micros(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

// Waits for a key press on the window, up to `deadline`.
bool PressArrives(xcb_connection_t* c, Clock::time_point deadline) {
  const int fd = xcb_get_file_descriptor(c);
  while (Clock::now() < deadline) {
    while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
      const bool press = (event->response_type & 0x7F) == XCB_KEY_PRESS;
      std::free(event);
      if (press) return true;
    }
    pollfd pfd{fd, POLLIN, 0};
    poll(&pfd, 1, 1);
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: qv_key_stall_probe KEYCODE SECONDS\n");
    return 2;
  }
  const auto keycode = static_cast<xcb_keycode_t>(std::atoi(argv[1]));
  const auto length = std::chrono::milliseconds(static_cast<long>(std::atof(argv[2]) * 1000));
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t mask = XCB_EVENT_MASK_KEY_PRESS;
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 300, 300, 100, 100, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &mask);
  const char title[] = "stall probe";
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                      sizeof title - 1, title);
  xcb_map_window(c, window);
  // The window manager maps it in its own time: give it the focus until it has it.
  for (int tries = 0; tries < 200; ++tries) {
    xcb_set_input_focus(c, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr);
    const bool focused = focus != nullptr && focus->focus == window;
    std::free(focus);
    if (focused) break;
    poll(nullptr, 0, 10);
  }
  std::printf("ready\n");
  std::fflush(stdout);

  // Kept until the end: writing as it goes could block on a full pipe and stall the probe
  // itself.
  std::vector<std::pair<long long, long long>> presses;  // pressed at, wait (-1: timeout)
  const Clock::time_point end = Clock::now() + length;
  while (Clock::now() < end) {
    const Clock::time_point pressed = Clock::now();
    xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    const bool arrived = PressArrives(c, pressed + std::chrono::seconds(1));
    const Clock::time_point at = Clock::now();
    xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_flush(c);
    presses.emplace_back(Micros(pressed), arrived ? Micros(at) - Micros(pressed) : -1);
  }
  for (const auto& [pressed, wait] : presses) {
    if (wait >= 0) {
      std::printf("%lld %lld\n", pressed, wait);
    } else {
      std::printf("%lld timeout\n", pressed);
    }
  }
  std::fflush(stdout);
  xcb_disconnect(c);
  return 0;
}
