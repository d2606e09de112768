// The requests by which the desktop acts on other programs' windows. Each one is a message
// to the window manager through the root window (or, for a deiconify, a map request), sent
// without waiting: the window manager carries it out after we return, as a posted command.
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
// Makes the window active, first switching to its desktop when it lies on another one (a
// window manager may refuse to activate a window on a desktop that is not shown).
void RequestActivate(X11Context& context, const WindowState& window, std::uint32_t currentDesktop,
                     xcb_window_t currentActive, xcb_timestamp_t time);

}  // namespace quarvel::platform::x11
