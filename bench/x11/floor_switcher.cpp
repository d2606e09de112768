// The least a hot-key switcher on X can do: each key is grabbed as Quarvel grabs it
// (keyboard mode sync, in every lock state) and already knows its window, so a press is
// answered at once (AllowEvents) and followed by the same activation requests Quarvel
// sends (the EWMH activation, the pager's restack, the window's own raise), on one
// connection. Its press-to-active time is the floor that a switcher's own work adds to.
//
//   qv_floor_switcher KEYCODE:MODIFIERS:WINDOW ...   e.g. 53:5:0x400005 (Ctrl+Shift+X)
// Prints "ready" once every key is grabbed; runs until killed.
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

struct Key {
  unsigned keycode = 0;
  unsigned modifiers = 0;
  xcb_window_t window = 0;
};

constexpr std::uint16_t kLocks[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

}  // namespace

int main(int argc, char** argv) {
  std::vector<Key> keys;
  for (int i = 1; i < argc; ++i) {
    Key key;
    if (std::sscanf(argv[i], "%u:%u:%x", &key.keycode, &key.modifiers, &key.window) != 3) {
      std::fprintf(stderr, "usage: qv_floor_switcher KEYCODE:MODIFIERS:WINDOW ...\n");
      return 2;
    }
    keys.push_back(key);
  }
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  xcb_ewmh_connection_t ewmh;
  if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) == 0) return 1;
  const xcb_window_t root = ewmh.screens[0]->root;
  for (const Key& key : keys) {
    for (std::uint16_t locks : kLocks) {
      xcb_grab_key(c, 1, root, static_cast<std::uint16_t>(key.modifiers | locks),
                   static_cast<xcb_keycode_t>(key.keycode), XCB_GRAB_MODE_ASYNC,
                   XCB_GRAB_MODE_SYNC);
    }
  }
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  std::printf("ready\n");
  std::fflush(stdout);

  xcb_window_t active = XCB_NONE;
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    if ((event->response_type & 0x7F) == XCB_KEY_PRESS) {
      const auto* press = reinterpret_cast<xcb_key_press_event_t*>(event);
      xcb_allow_events(c, XCB_ALLOW_ASYNC_KEYBOARD, press->time);
      xcb_flush(c);
      for (const Key& key : keys) {
        if (key.keycode != press->detail) continue;
        xcb_ewmh_request_change_active_window(&ewmh, 0, key.window,
                                              XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, press->time,
                                              active);
        xcb_ewmh_request_restack_window(&ewmh, 0, key.window, XCB_NONE, XCB_STACK_MODE_ABOVE);
        const std::uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, key.window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_flush(c);
        active = key.window;
        break;
      }
    }
    std::free(event);
  }
  xcb_ewmh_connection_wipe(&ewmh);
  xcb_disconnect(c);
  return 0;
}
