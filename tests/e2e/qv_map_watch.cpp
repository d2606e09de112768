// Watches the top-level windows of the display for the end-to-end tests: prints one line
// for each change of a window manager hint and for each map, in the order the X server
// made them, so that a test sees whether a hint changed after the window was first mapped.
//
//   qv_map_watch
//
// Lines: "ready" (once it is watching), "create <id>", "property <id> <atom name>",
// "map <id>", each id in hex (0x...).
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

std::string AtomName(xcb_connection_t* c, xcb_atom_t atom) {
  xcb_get_atom_name_reply_t* reply = xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr);
  if (reply == nullptr) return "?";
  std::string name(xcb_get_atom_name_name(reply), static_cast<std::size_t>(xcb_get_atom_name_name_length(reply)));
  std::free(reply);
  return name;
}

}  // namespace

int main() {
  xcb_connection_t* c = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(c) != 0) {
    std::fprintf(stderr, "qv_map_watch: cannot open the display\n");
    return 1;
  }
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  const std::uint32_t rootMask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
  xcb_change_window_attributes(c, root, XCB_CW_EVENT_MASK, &rootMask);
  xcb_flush(c);
  std::printf("ready\n");
  std::fflush(stdout);
  while (xcb_generic_event_t* event = xcb_wait_for_event(c)) {
    switch (event->response_type & 0x7f) {
      case XCB_CREATE_NOTIFY: {
        const auto* created = reinterpret_cast<xcb_create_notify_event_t*>(event);
        if (created->parent != root) break;
        // Selected before the client can map it: the client still has to set its hints.
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(c, created->window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(c);
        std::printf("create 0x%x\n", created->window);
        break;
      }
      case XCB_PROPERTY_NOTIFY: {
        const auto* changed = reinterpret_cast<xcb_property_notify_event_t*>(event);
        std::printf("property 0x%x %s\n", changed->window, AtomName(c, changed->atom).c_str());
        break;
      }
      case XCB_MAP_NOTIFY: {
        const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
        if (mapped->event == mapped->window) std::printf("map 0x%x\n", mapped->window);
        break;
      }
      default: break;
    }
    std::fflush(stdout);
    std::free(event);
  }
  return 0;
}
