// The start of quarvel as a user sees it: waits for a window titled "Quarvel" to be listed
// (the window manager lists the main window as it maps it); then, given a key, presses it
// at once (XTEST) and measures until _NET_ACTIVE_WINDOW names the target.
//
//   qv_main_window_probe [KEYCODE MODKEYCODES TARGET]    e.g. 38 37+50 0x400005
// Prints "ready" once it watches, "listed <steady clock, microseconds>" when the window is
// listed, then "active <milliseconds from the press>" or "timeout" after 5 s ("already
// active" when the target was active before the press).
#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>
#include <xcb/xcb_icccm.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::string Title(xcb_connection_t* c, xcb_ewmh_connection_t& ewmh, xcb_window_t window) {
  xcb_ewmh_get_utf8_strings_reply_t name;
  if (xcb_ewmh_get_wm_name_reply(&ewmh, xcb_ewmh_get_wm_name(&ewmh, window), &name, nullptr)) {
    std::string title(name.strings, name.strings_len);
    xcb_ewmh_get_utf8_strings_reply_wipe(&name);
    return title;
  }
  xcb_icccm_get_text_property_reply_t text;
  if (xcb_icccm_get_wm_name_reply(c, xcb_icccm_get_wm_name(c, window), &text, nullptr)) {
    std::string title(text.name, text.name_len);
    xcb_icccm_get_text_property_reply_wipe(&text);
    return title;
  }
  return "";
}

std::vector<xcb_window_t> Clients(xcb_ewmh_connection_t& ewmh) {
  xcb_ewmh_get_windows_reply_t list;
  std::vector<xcb_window_t> clients;
  if (xcb_ewmh_get_client_list_reply(&ewmh, xcb_ewmh_get_client_list(&ewmh, 0), &list, nullptr)) {
    clients.assign(list.windows, list.windows + list.windows_len);
    xcb_ewmh_get_windows_reply_wipe(&list);
  }
  return clients;
}

xcb_window_t Active(xcb_ewmh_connection_t& ewmh) {
  xcb_window_t active = XCB_NONE;
  if (!xcb_ewmh_get_active_window_reply(&ewmh, xcb_ewmh_get_active_window(&ewmh, 0), &active,
                                        nullptr)) {
    return XCB_NONE;
  }
  return active;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 1 && argc != 4) {
    std::fprintf(stderr, "usage: qv_main_window_probe [KEYCODE MODKEYCODES TARGET]\n");
    return 2;
  }
  const bool press = argc == 4;
  const auto keycode = static_cast<xcb_keycode_t>(press ? std::atoi(argv[1]) : 0);
  std::vector<xcb_keycode_t> modifiers;
  std::stringstream mods(press ? argv[2] : "");
  for (std::string m; std::getline(mods, m, '+');) {
    modifiers.push_back(static_cast<xcb_keycode_t>(std::atoi(m.c_str())));
  }
  const auto target = static_cast<xcb_window_t>(press ? std::strtoul(argv[3], nullptr, 16) : 0);

  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) return 1;
  xcb_ewmh_connection_t ewmh;
  if (!xcb_ewmh_init_atoms_replies(&ewmh, xcb_ewmh_init_atoms(c, &ewmh), nullptr)) return 1;
  const xcb_window_t root = ewmh.screens[0]->root;
  const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &mask);
  const std::vector<xcb_window_t> before = Clients(ewmh);
  std::set<xcb_window_t> seen(before.begin(), before.end());
  std::printf("ready\n");
  std::fflush(stdout);

  // The main window, as soon as it is listed.
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    const bool listChanged = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                             reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                                 ewmh._NET_CLIENT_LIST;
    std::free(event);
    if (!listChanged) continue;
    bool found = false;
    for (xcb_window_t window : Clients(ewmh)) {
      if (!seen.insert(window).second) continue;
      found = found || Title(c, ewmh, window) == "Quarvel";
    }
    if (found) break;
  }
  std::printf("listed %lld\n", static_cast<long long>(
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count()));
  std::fflush(stdout);
  if (!press) return 0;

  if (Active(ewmh) == target) {
    std::printf("already active\n");  // the measurement would mean nothing
    return 0;
  }
  const Clock::time_point pressed = Clock::now();
  for (xcb_keycode_t m : modifiers) xcb_test_fake_input(c, XCB_KEY_PRESS, m, 0, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_KEY_PRESS, keycode, 0, XCB_NONE, 0, 0, 0);
  xcb_test_fake_input(c, XCB_KEY_RELEASE, keycode, 0, XCB_NONE, 0, 0, 0);
  for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
    xcb_test_fake_input(c, XCB_KEY_RELEASE, *m, 0, XCB_NONE, 0, 0, 0);
  }
  xcb_flush(c);
  const Clock::time_point deadline = pressed + std::chrono::seconds(5);
  bool reached = Active(ewmh) == target;
  while (!reached && Clock::now() < deadline) {
    xcb_generic_event_t* event = xcb_poll_for_event(c);
    if (event == nullptr) {
      struct timespec pause = {0, 100000};
      nanosleep(&pause, nullptr);
      continue;
    }
    const bool activeChanged = (event->response_type & 0x7F) == XCB_PROPERTY_NOTIFY &&
                               reinterpret_cast<xcb_property_notify_event_t*>(event)->atom ==
                                   ewmh._NET_ACTIVE_WINDOW;
    std::free(event);
    reached = activeChanged && Active(ewmh) == target;
  }
  if (reached) {
    std::printf("active %.2f\n",
                std::chrono::duration<double, std::milli>(Clock::now() - pressed).count());
  } else {
    std::printf("timeout\n");
  }
  xcb_ewmh_connection_wipe(&ewmh);
  xcb_disconnect(c);
  return 0;
}
