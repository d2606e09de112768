/*
 * Turns window actions into X requests and returns without reading any reply. Minimizing,
 * maximizing and EWMH activation are messages for the window manager, while mapping, raising and
 * focusing are plain requests that a manager may intercept. RequestActivate combines them,
 * choosing its path by whether an EWMH manager runs. Since failures are not reported, a caller
 * learns the outcome only from later window state.
 */
#include "platform/desktop/x11/window_commands.h"

#include <xcb/xcb_ewmh.h>

#include <cstring>

namespace quarvel::platform::x11 {

namespace {

constexpr std::uint32_t kIconicState = 3;
// SendEvent delivers to the clients that selected one of these masks on the root; a window manager
// holds SubstructureRedirect there.
constexpr std::uint32_t kRootMessageMask =
    XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;

// Errors of checked requests are kept until asked for; we never ask, so let them go.
void Discard(X11Context& context, xcb_void_cookie_t cookie) {
  xcb_discard_reply(context.connection, cookie.sequence);
}

}  // namespace

void RequestMinimize(X11Context& context, xcb_window_t window) {
  xcb_client_message_event_t message;
  // The message uses one data word; the zeroing keeps stack contents out of the other four.
  std::memset(&message, 0, sizeof message);
  message.response_type = XCB_CLIENT_MESSAGE;
  message.format = 32;
  message.window = window;
  message.type = context.wmChangeState;
  message.data.data32[0] = kIconicState;
  Discard(context, xcb_send_event_checked(context.connection, 0, context.root, kRootMessageMask,
                                          reinterpret_cast<const char*>(&message)));
}

// Both atoms travel in one message, so the manager can change the two directions in one step.
void RequestMaximized(X11Context& context, xcb_window_t window, bool maximized) {
  xcb_ewmh_request_change_wm_state(
      &context.ewmh, context.screen, window,
      maximized ? XCB_EWMH_WM_STATE_ADD : XCB_EWMH_WM_STATE_REMOVE,
      context.ewmh._NET_WM_STATE_MAXIMIZED_VERT, context.ewmh._NET_WM_STATE_MAXIMIZED_HORZ,
      XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER);
}

void RequestMap(X11Context& context, xcb_window_t window) {
  Discard(context, xcb_map_window_checked(context.connection, window));
}

void RequestRaise(X11Context& context, xcb_window_t window) {
  // A window manager gets this as a ConfigureRequest for its frame and restacks the frame.
  const std::uint32_t above = XCB_STACK_MODE_ABOVE;
  Discard(context, xcb_configure_window_checked(context.connection, window,
                                                XCB_CONFIG_WINDOW_STACK_MODE, &above));
}

void RequestActivate(X11Context& context, const WindowState& window, std::uint32_t currentDesktop,
                     xcb_window_t currentActive, xcb_timestamp_t time) {
  if (context.EwmhManager()) {
    // kAllDesktops also stands for a window whose desktop could not be read, so no switch is asked
    // for then. A window on desktop 2 while 0 is current sends the switch first.
    if (window.desktop != kAllDesktops && window.desktop != currentDesktop) {
      xcb_ewmh_request_change_current_desktop(&context.ewmh, context.screen, window.desktop,
                                              time);
    }
    xcb_ewmh_request_change_active_window(&context.ewmh, context.screen, window.window,
                                          XCB_EWMH_CLIENT_SOURCE_TYPE_OTHER, time, currentActive);
    RequestRaise(context, window.window);
    return;
  }
  // The server handles one connection's requests in order, so the map goes ahead of the focus:
  // focusing a window that is not viewable is a Match error.
  if (!window.mapped || window.iconic) RequestMap(context, window.window);
  RequestRaise(context, window.window);
  if (window.acceptsFocus) {
    // If the window later stops being viewable, the focus reverts to PointerRoot, which
    // TopLevelClients::FocusedClient reports as no client. The server ignores the request if the
    // time is earlier than the last focus change.
    Discard(context, xcb_set_input_focus_checked(context.connection,
                                                 XCB_INPUT_FOCUS_POINTER_ROOT, window.window,
                                                 time));
  }
}

}  // namespace quarvel::platform::x11
