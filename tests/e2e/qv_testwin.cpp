// A small titled window for the end-to-end tests: it prints its id, then every key and
// focus event it receives, one line each, to standard output.
//
//   qv_testwin [options] TITLE
//     --count N        open N windows titled "TITLE 1" ... "TITLE N" (ids one per line)
//     --wm-name-only   set WM_NAME (Latin-1) only, no _NET_WM_NAME
//     --hostile        append 1,000 bytes of invalid UTF-8 and control characters
//     --skip-taskbar   ask to be left out of the switch list
//     --no-input       refuse the keyboard focus (WM_HINTS input False), as xclock does
//     --grab KC:MODS   hold a passive grab of keycode KC with modifiers MODS on the root
//
// Lines: "window 0x1a00001", "press <keycode> <state-hex> <send_event>",
// "release <keycode> <state-hex> <send_event>", "focus-in", "focus-out".
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Options {
  std::string title;
  int count = 1;
  bool wmNameOnly = false;
  bool hostile = false;
  bool skipTaskbar = false;
  bool noInput = false;
  int grabKeycode = 0;
  unsigned grabModifiers = 0;
};

bool Parse(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--count" && i + 1 < argc) {
      options.count = std::atoi(argv[++i]);
    } else if (arg == "--wm-name-only") {
      options.wmNameOnly = true;
    } else if (arg == "--hostile") {
      options.hostile = true;
    } else if (arg == "--skip-taskbar") {
      options.skipTaskbar = true;
    } else if (arg == "--no-input") {
      options.noInput = true;
    } else if (arg == "--grab" && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%d:%x", &options.grabKeycode, &options.grabModifiers) != 2) {
        return false;
      }
    } else if (options.title.empty()) {
      options.title = arg;
    } else {
      return false;
    }
  }
  return !options.title.empty() && options.count > 0;
}

std::string HostileTail() {
  std::string tail;
  const char pieces[] = {'\xff', '\xfe', '\x01', '\x1b', '\x7f', '\xc3', '\x28', '\xe2', '\x82'};
  while (tail.size() < 1000) tail.push_back(pieces[tail.size() % sizeof pieces]);
  return tail;
}

// WM_NAME of type STRING is Latin-1: the two-byte UTF-8 forms of U+0080..U+00FF become
// one byte each.
std::string ToLatin1(const std::string& utf8) {
  std::string latin1;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    if ((byte == 0xC2 || byte == 0xC3) && i + 1 < utf8.size()) {
      latin1.push_back(static_cast<char>(((byte & 0x03) << 6) | (utf8[++i] & 0x3F)));
    } else {
      latin1.push_back(utf8[i]);
    }
  }
  return latin1;
}

xcb_atom_t MotifHints(xcb_connection_t* c) {
  static xcb_atom_t atom = [c] {
    const char name[] = "_MOTIF_WM_HINTS";
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const xcb_atom_t found = reply != nullptr ? reply->atom : XCB_NONE;
    std::free(reply);
    return found;
  }();
  return atom;
}

xcb_window_t OpenWindow(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, xcb_screen_t* screen,
                        const Options& options, const std::string& title, int index) {
  // Many windows are small and side by side: the server works out for every map which
  // windows a new one covers, and hundreds stacked on one spot make that seconds.
  const bool many = options.count > 1;
  const auto x = static_cast<std::int16_t>(many ? index % 64 * 20 : 0);
  const auto y = static_cast<std::int16_t>(many ? index / 64 % 100 * 10 : 0);
  const std::uint16_t width = many ? 20 : 200;
  const std::uint16_t height = many ? 10 : 100;
  const xcb_window_t window = xcb_generate_id(c);
  const std::uint32_t values[] = {screen->white_pixel,
                                  XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE |
                                      XCB_EVENT_MASK_FOCUS_CHANGE};
  xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, x, y, width, height, 0,
                    XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                    XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
  const std::string wmName = options.wmNameOnly ? ToLatin1(title) : title;
  xcb_icccm_set_wm_name(c, window, XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(wmName.size()),
                        wmName.data());
  if (!options.wmNameOnly) {
    xcb_ewmh_set_wm_name(&ewmh, window, static_cast<std::uint32_t>(title.size()), title.data());
  }
  if (options.skipTaskbar) {
    xcb_atom_t state = ewmh._NET_WM_STATE_SKIP_TASKBAR;
    xcb_ewmh_set_wm_state(&ewmh, window, 1, &state);
  }
  xcb_icccm_wm_hints_t hints{};
  xcb_icccm_wm_hints_set_input(&hints, options.noInput ? 0 : 1);
  xcb_icccm_wm_hints_set_normal(&hints);
  xcb_icccm_set_wm_hints(c, window, &hints);
  if (many) {
    // Placed by the program, and without frame decorations: a window manager's own
    // placement and decoration of hundreds of windows takes seconds more.
    xcb_size_hints_t size{};
    xcb_icccm_size_hints_set_position(&size, 1, x, y);
    xcb_icccm_set_wm_normal_hints(c, window, &size);
    // _MOTIF_WM_HINTS: decorations none.
    const std::uint32_t motif[5] = {2, 0, 0, 0, 0};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, MotifHints(c), MotifHints(c), 32, 5,
                        motif);
  }
  xcb_map_window(c, window);
  return window;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!Parse(argc, argv, options)) {
    std::fprintf(stderr, "usage: qv_testwin [--count N] [--wm-name-only] [--hostile] "
                         "[--skip-taskbar] [--no-input] [--grab KC:MODS] TITLE\n");
    return 2;
  }
  int screenNumber = 0;
  xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
  if (xcb_connection_has_error(c) != 0) return 1;
  xcb_ewmh_connection_t ewmh;
  if (xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr) == 0) return 1;
  xcb_screen_t* screen = ewmh.screens[screenNumber];

  if (options.grabKeycode != 0) {
    xcb_generic_error_t* error = xcb_request_check(
        c, xcb_grab_key_checked(c, 1, screen->root, static_cast<std::uint16_t>(options.grabModifiers),
                                static_cast<xcb_keycode_t>(options.grabKeycode),
                                XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    std::printf(error == nullptr ? "grabbed\n" : "grab-failed\n");
    std::free(error);
  }
  for (int i = 1; i <= options.count; ++i) {
    std::string title = options.count == 1 ? options.title
                                           : options.title + " " + std::to_string(i);
    if (options.hostile) title += HostileTail();
    std::printf("window 0x%x\n", OpenWindow(c, ewmh, screen, options, title, i - 1));
  }
  xcb_flush(c);
  std::fflush(stdout);

  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const int type = event->response_type & 0x7F;
    const bool sent = (event->response_type & 0x80) != 0;
    if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
      auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
      std::printf("%s %u %x %d\n", type == XCB_KEY_PRESS ? "press" : "release", key->detail,
                  key->state, sent ? 1 : 0);
    } else if (type == XCB_FOCUS_IN) {
      std::printf("focus-in\n");
    } else if (type == XCB_FOCUS_OUT) {
      std::printf("focus-out\n");
    }
    std::fflush(stdout);
    std::free(event);
  }
  xcb_ewmh_connection_wipe(&ewmh);
  xcb_disconnect(c);
  return 0;
}
