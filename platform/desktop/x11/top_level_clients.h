// The client windows when no EWMH window manager publishes a client list: none runs at
// all, or one such as twm that only follows the ICCCM.
//
// A client is a window that carries WM_STATE (which every ICCCM window manager sets on the
// windows it manages), found among the root's children and, below a manager's frames, a
// few levels down. When no window carries WM_STATE, no manager runs, and every mapped
// child of the root that is not override-redirect (menus, tooltips) is a client.
#pragma once

#include <xcb/xcb.h>

#include <vector>

#include "platform/desktop/x11/window_snapshot.h"
#include "platform/desktop/x11/x11_context.h"

namespace quarvel::platform::x11 {

class TopLevelClients {
 public:
  explicit TopLevelClients(X11Context& context) : context_(context) {}

  // Fills `root`: the clients in the order they were first seen (as a window manager's
  // client list keeps them, so that raising a window never reorders a cycle), the client
  // that holds the keyboard focus, and desktop 0.
  void Fetch(RootState& root);

 private:
  // The clients in stacking order, bottom to top.
  void FindClients(std::vector<xcb_window_t>& clients);
  xcb_window_t FocusedClient(const std::vector<xcb_window_t>& clients);

  X11Context& context_;
  std::vector<xcb_window_t> order_;
};

}  // namespace quarvel::platform::x11
