// Prints the bells rung on the display, for the end-to-end tests: one line per XKB bell,
// in the order the X server rang them.
//
//   qv_bell_watch
//
// Lines: "ready" (once it is watching), then "bell <name> <pitch> <duration>", the name
// being the bell's atom ("-" for none), pitch in Hz and duration in ms as asked.
#include <xcb/xcb.h>
// xkb.h names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
  if (atom == XCB_ATOM_NONE) return "-";
  xcb_get_atom_name_reply_t* reply =
      xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
  if (reply == nullptr) return "?";
  std::string name(xcb_get_atom_name_name(reply),
                   static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return name;
}

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "qv_bell_watch: cannot open the display\n");
    return 1;
  }
  xcb_xkb_use_extension_reply_t* xkb = xcb_xkb_use_extension_reply(
      c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
  if (xkb == nullptr || xkb->supported == 0) {
    std::fprintf(stderr, "qv_bell_watch: the display has no XKB\n");
    return 1;
  }
  std::free(xkb);
  const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_xkb_id);
  xcb_void_cookie_t selected =
      xcb_xkb_select_events_checked(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0,
                                    XCB_XKB_EVENT_TYPE_BELL_NOTIFY, 0, 0, nullptr);
  if (xcb_generic_error_t* error = xcb_request_check(c, selected)) {
    std::fprintf(stderr, "qv_bell_watch: cannot watch the bell (error %d)\n", error->error_code);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    if ((event->response_type & 0x7f) == extension->first_event) {
      const auto* any = reinterpret_cast<const xcb_xkb_bell_notify_event_t*>(event);
      if (any->xkbType == XCB_XKB_BELL_NOTIFY) {
        std::printf("bell %s %d %d\n", AtomName(c, any->name).c_str(), any->pitch, any->duration);
        std::fflush(stdout);
      }
    }
    std::free(event);
  }
  return 0;
}
