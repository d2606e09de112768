/*
 * Opens one XCB connection, prepares what later requests on it need, and finds out whether an EWMH
 * window manager is running. Open goes in a fixed order: connect, EWMH atoms, root window, ICCCM
 * atoms, event selection, then CheckManager, which reads properties through those atoms and that
 * root. CheckManager can run again later and replaces managerCheck and hiddenSupported together.
 */
#include "platform/desktop/x11/x11_context.h"

#include <cstdlib>
#include <cstring>

namespace quarvel::platform::x11 {

namespace {

// Waits for the server's reply. The 0 lets the server create a missing atom, so XCB_NONE means
// that the request or the connection failed, not that the name was unknown.
xcb_atom_t InternAtom(xcb_connection_t* connection, const char* name) {
  xcb_intern_atom_cookie_t cookie =
      xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
  xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
  if (reply == nullptr) return XCB_NONE;
  const xcb_atom_t atom = reply->atom;
  std::free(reply);
  return atom;
}

bool Supports(X11Context& context, xcb_atom_t atom) {
  xcb_ewmh_get_atoms_reply_t supported;
  if (!xcb_ewmh_get_supported_reply(&context.ewmh,
                                    xcb_ewmh_get_supported(&context.ewmh, context.screen),
                                    &supported, nullptr)) {
    return false;
  }
  bool found = false;
  for (std::uint32_t i = 0; i < supported.atoms_len; ++i) found |= supported.atoms[i] == atom;
  // The atom list lives inside the reply, so it is released only after the search. The failure
  // path above has no reply to wipe.
  xcb_ewmh_get_atoms_reply_wipe(&supported);
  return found;
}

// The window `window`'s _NET_SUPPORTING_WM_CHECK, XCB_NONE when it has none or is gone.
xcb_window_t SupportingCheck(X11Context& context, xcb_window_t window) {
  xcb_window_t check = XCB_NONE;
  xcb_generic_error_t* error = nullptr;
  const xcb_get_property_cookie_t cookie =
      xcb_ewmh_get_supporting_wm_check(&context.ewmh, window);
  context.counter.BeforeWait(cookie.sequence);
  if (xcb_ewmh_get_supporting_wm_check_reply(&context.ewmh, cookie, &check, &error) == 0) {
    check = XCB_NONE;
  }
  std::free(error);
  return check;
}

}  // namespace

void X11Context::CheckManager() {
  managerStale = false;
  const xcb_window_t check = SupportingCheck(*this, root);
  // A live manager's check window names itself; one left behind is gone or names nothing.
  const bool live = check != XCB_NONE && SupportingCheck(*this, check) == check;
  if (live && check != managerCheck) {
    // Its end (DestroyNotify) tells that the manager has gone.
    const std::uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    // The window can vanish before this request arrives. A checked request with a discarded reply
    // drops that error, which would otherwise turn up among the events.
    xcb_discard_reply(connection, xcb_change_window_attributes_checked(
                                      connection, check, XCB_CW_EVENT_MASK, &mask)
                                      .sequence);
  }
  managerCheck = live ? check : XCB_NONE;
  // Without a live manager this is false and no query is sent.
  hiddenSupported = live && Supports(*this, ewmh._NET_WM_STATE_HIDDEN);
}

X11Context::~X11Context() {
  if (connection == nullptr) return;
  if (ewmh.connection != nullptr) xcb_ewmh_connection_wipe(&ewmh);
  xcb_disconnect(connection);
}

std::unique_ptr<X11Context> X11Context::Open(const char* display, std::string* error) {
  auto context = std::make_unique<X11Context>();
  context->connection = xcb_connect(display, &context->screen);
  if (xcb_connection_has_error(context->connection) != 0) {
    if (error != nullptr) *error = "cannot open the X display";
    return nullptr;  // the destructor still disconnects
  }
  xcb_intern_atom_cookie_t* cookies = xcb_ewmh_init_atoms(context->connection, &context->ewmh);
  if (xcb_ewmh_init_atoms_replies(&context->ewmh, cookies, nullptr) == 0) {
    if (error != nullptr) *error = "cannot intern the EWMH atoms";
    // Null makes the destructor skip the EWMH wipe and only disconnect.
    context->ewmh.connection = nullptr;
    return nullptr;
  }
  context->root = context->ewmh.screens[context->screen]->root;
  context->wmState = InternAtom(context->connection, "WM_STATE");
  context->wmChangeState = InternAtom(context->connection, "WM_CHANGE_STATE");
  context->counter = RoundTripCounter(context->connection);
  // A window manager that starts, ends or is replaced changes the root's check property.
  const std::uint32_t rootMask = XCB_EVENT_MASK_PROPERTY_CHANGE;
  // Selected before the check below, so a manager that starts just after it still produces an
  // event.
  xcb_change_window_attributes(context->connection, context->root, XCB_CW_EVENT_MASK, &rootMask);
  context->CheckManager();
  return context;
}

}  // namespace quarvel::platform::x11
