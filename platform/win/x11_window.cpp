/*
 * Reads and changes window properties and sends window manager requests over the X connection that
 * Qt already holds. The public functions depend on Connection() and give up with an empty result
 * when there is none. State changes and activation go to the root window as client messages, where
 * the window manager picks them up, while frame hints are written as a property on the window
 * itself. The functions that change something end with a flush, as xcb otherwise keeps requests in
 * its buffer.
 */
#include "platform/win/x11_window.h"

#include <xcb/xcb.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace quarvel::platform::win::x11 {

namespace {

xcb_connection_t* Connection() {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
  auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

xcb_window_t Root(xcb_connection_t* c) {
  return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The 0 asks for the atom to be created if no client has interned it yet; a failed request gives
// XCB_ATOM_NONE.
xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
  const xcb_atom_t atom = reply == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : reply->atom;
  std::free(reply);
  return atom;
}

std::vector<std::uint32_t> AtomList(xcb_connection_t* c, xcb_window_t window, xcb_atom_t property) {
  // Reads at most 4096 units of 32 bits, which is 4096 entries; a longer list is cut off there.
  xcb_get_property_reply_t* reply = xcb_get_property_reply(
      c, xcb_get_property(c, 0, window, property, XCB_ATOM_ANY, 0, 4096), nullptr);
  std::vector<std::uint32_t> values;
  if (reply != nullptr && reply->format == 32) {
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    // The length is in bytes: 12 bytes make 3 values.
    values.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  std::free(reply);
  return values;
}

void SendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type,
                const std::uint32_t (&data)[5]) {
  xcb_client_message_event_t event{};
  event.response_type = XCB_CLIENT_MESSAGE;
  event.format = 32;
  event.window = window;
  event.type = type;
  std::memcpy(event.data.data32, data, sizeof data);
  // The window manager selects for these events on the root window, so this mask is what delivers
  // the message to it.
  xcb_send_event(c, 0, Root(c),
                 XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                 reinterpret_cast<const char*>(&event));
}

bool Viewable(xcb_connection_t* c, xcb_window_t window) {
  xcb_get_window_attributes_reply_t* reply =
      xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, window), nullptr);
  const bool viewable = reply != nullptr && reply->map_state == XCB_MAP_STATE_VIEWABLE;
  std::free(reply);
  return viewable;
}

void ChangeState(xcb_connection_t* c, xcb_window_t window, xcb_atom_t stateAtom, xcb_atom_t atom,
                 bool add) {
  if (!Viewable(c, window)) {
    // The old list is read back so that the window's other states survive the replacement, and
    // `atom` is removed first so that adding it twice still leaves one entry.
    std::vector<std::uint32_t> states = AtomList(c, window, stateAtom);
    states.erase(std::remove(states.begin(), states.end(), atom), states.end());
    if (add) states.push_back(atom);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, stateAtom, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
  }
  // The first value is 1 to add and 0 to remove; the 0 after `atom` means there is no second state
  // to change.
  const std::uint32_t data[5] = {add ? 1u : 0u, atom, 0, 2, 0};  // source: pager
  SendToRoot(c, window, stateAtom, data);
}

}  // namespace

bool Available() { return Connection() != nullptr; }

std::uint32_t WindowId(QWidget* topLevel) {
  // The handle is checked first because winId() would create the native window, and merely asking
  // for the id must not do that.
  if (!Available() || topLevel == nullptr || topLevel->windowHandle() == nullptr) return 0;
  return static_cast<std::uint32_t>(topLevel->winId());
}

void SetSkipStates(QWidget* topLevel, bool skipTaskbar, bool skipPager) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || topLevel == nullptr) return;
  const auto window = static_cast<xcb_window_t>(topLevel->winId());  // creates it if needed
  const xcb_atom_t state = Atom(c, "_NET_WM_STATE");
  ChangeState(c, window, state, Atom(c, "_NET_WM_STATE_SKIP_TASKBAR"), skipTaskbar);
  ChangeState(c, window, state, Atom(c, "_NET_WM_STATE_SKIP_PAGER"), skipPager);
  xcb_flush(c);
}

void SetFrameFunctions(QWidget* topLevel, const FrameFunctions& functions) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || topLevel == nullptr) return;
  // The Motif window manager hints: flags, functions, decorations, input mode, status.
  constexpr std::uint32_t kHasFunctions = 1, kHasDecorations = 2;
  constexpr std::uint32_t kResize = 2, kMove = 4, kMinimize = 8, kMaximize = 16, kClose = 32;
  constexpr std::uint32_t kBorder = 2, kResizeHandles = 4, kTitle = 8, kMenu = 16,
                          kMinimizeButton = 32, kMaximizeButton = 64;
  // The starting bits allow only moving and closing. With the default FrameFunctions, title and
  // menu add 8 and 16 to the border's 2, giving {3, 36, 26, 0, 0}.
  std::uint32_t hints[5] = {kHasFunctions | kHasDecorations, kMove | kClose, kBorder, 0, 0};
  if (functions.resize) {
    hints[1] |= kResize;
    hints[2] |= kResizeHandles;
  }
  if (functions.minimize) {
    hints[1] |= kMinimize;
    hints[2] |= kMinimizeButton;
  }
  if (functions.maximize) {
    hints[1] |= kMaximize;
    hints[2] |= kMaximizeButton;
  }
  if (functions.title) hints[2] |= kTitle;
  if (functions.systemMenu) hints[2] |= kMenu;
  const auto window = static_cast<xcb_window_t>(topLevel->winId());
  const xcb_atom_t atom = Atom(c, "_MOTIF_WM_HINTS");
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, window, atom, atom, 32, 5, hints);
  xcb_flush(c);
}

std::vector<std::uint32_t> StackingOrder() {
  xcb_connection_t* c = Connection();
  if (c == nullptr) return {};
  return AtomList(c, Root(c), Atom(c, "_NET_CLIENT_LIST_STACKING"));
}

void RequestActivation(std::uint32_t window) {
  xcb_connection_t* c = Connection();
  if (c == nullptr || window == 0) return;
  const std::uint32_t data[5] = {2, XCB_CURRENT_TIME, 0, 0, 0};  // source: pager
  SendToRoot(c, window, Atom(c, "_NET_ACTIVE_WINDOW"), data);
  xcb_flush(c);
}

}  // namespace quarvel::platform::win::x11
