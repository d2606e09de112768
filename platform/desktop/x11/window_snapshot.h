// The client windows and their titles and states, fetched with pipelined requests: the
// requests of every window are sent before the first reply is awaited, so a list of any
// length costs the same small number of round trips. Sending and collecting are separate
// steps, so that a caller can send, do other work, and collect once the replies are in.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/desktop/x11/x11_context.h"
#include "platform/pm/records.h"

namespace quarvel::platform::x11 {

inline constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;

struct WindowState {
  xcb_window_t window = XCB_NONE;
  char title[pm::kSwitchTitleBytes]{};
  bool skipTaskbar = false;  // not shown in the switch list (invisible entry)
  bool skipPager = false;    // not to be jumped to
  bool hidden = false;       // _NET_WM_STATE_HIDDEN: minimized
  bool maximizedVert = false;
  bool maximizedHorz = false;
  bool iconic = false;       // ICCCM IconicState (also windows on other desktops)
  bool mapped = false;
  bool acceptsFocus = true;  // WM_HINTS input; xclock and xeyes say False
  std::uint32_t desktop = kAllDesktops;

  bool Minimized(bool hiddenSupported) const { return hiddenSupported ? hidden : iconic; }
  // The SWP_* bits that describe the window.
  pm::ULONG Flags(bool hiddenSupported) const;
};

// The root's view of the desktop: the client list in its order, the active window and
// the current desktop.
struct RootState {
  std::vector<xcb_window_t> clients;
  xcb_window_t active = XCB_NONE;
  std::uint32_t currentDesktop = 0;
};

// The requests for one window's title and state, in flight.
struct WindowRequests {
  xcb_get_window_attributes_cookie_t attributes;
  xcb_get_property_cookie_t netName;
  xcb_get_property_cookie_t wmName;
  xcb_get_property_cookie_t netState;
  xcb_get_property_cookie_t wmState;
  xcb_get_property_cookie_t desktop;
  xcb_get_property_cookie_t hints;
};

WindowRequests SendWindowRequests(X11Context& context, xcb_window_t window);
// Collects the replies into `state` (whose `window` the caller sets); false when the
// window is gone. Every reply is collected, so that none is left queued.
bool CollectWindow(X11Context& context, const WindowRequests& requests, WindowState& state);

// The requests for the EWMH window manager's root properties, in flight: the client list,
// and the active window with the current desktop, each when asked for.
struct RootRequests {
  bool list = false;
  bool active = false;
  xcb_get_property_cookie_t clientList{};
  xcb_get_property_cookie_t activeWindow{};
  xcb_get_property_cookie_t currentDesktop{};
};

RootRequests SendRootRequests(X11Context& context, bool list, bool active);
// Fills the parts of `root` that were asked for. False when the list was asked for and
// the window manager publishes none (the list is then empty).
bool CollectRoot(X11Context& context, const RootRequests& requests, RootState& root);

// Both steps for a few windows, pipelined: fills `out` with the state of each, in order.
// Windows that no longer exist are left out; the others keep their order.
void FetchWindowStates(X11Context& context, std::span<const xcb_window_t> windows,
                       std::vector<WindowState>& out);

}  // namespace quarvel::platform::x11
