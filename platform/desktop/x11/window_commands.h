// The requests by which the desktop acts on other programs' windows. Each one is a message
// to the window manager through the root window (or a map, raise or focus request), sent
// without waiting: the window manager carries it out after we return, as a posted command.
// Without a window manager the map, raise and focus requests act at once.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>

#include "platform/desktop/x11/window_snapshot.h"
#include "platform/desktop/x11/x11_context.h"

namespace quarvel::platform::x11 {

// ICCCM iconify: WM_CHANGE_STATE with IconicState.
void RequestMinimize(X11Context& context, xcb_window_t window);
// Adds or removes both maximized states.
void RequestMaximized(X11Context& context, xcb_window_t window, bool maximized);
// Maps the window: an iconic window becomes normal (ICCCM), a withdrawn one is managed again.
void RequestMap(X11Context& context, xcb_window_t window);
// Puts the window above its siblings.
void RequestRaise(X11Context& context, xcb_window_t window);
// Brings the window to the front and makes it active. With an EWMH window manager: first
// switching to its desktop when it lies on another one (a manager may refuse to activate a
// window on a desktop that is not shown), then asking for the activation, then raising it,
// since some managers activate a window that refuses the keyboard focus without raising
// it. Without one: maps the window if it is iconic, raises it, and gives it the focus
// unless it refuses the focus.
void RequestActivate(X11Context& context, const WindowState& window, std::uint32_t currentDesktop,
                     xcb_window_t currentActive, xcb_timestamp_t time);

}  // namespace quarvel::platform::x11
