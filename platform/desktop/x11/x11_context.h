// One XCB connection to the display and what every desktop request needs with it: the
// EWMH atoms, the root window, a few ICCCM atoms, and the round-trip counter.
#pragma once

#include <xcb/xcb.h>
#include <xcb/xcb_ewmh.h>

#include <memory>
#include <string>

#include "platform/desktop/x11/round_trip_counter.h"

namespace quarvel::platform::x11 {

struct X11Context {
  xcb_connection_t* connection = nullptr;
  xcb_ewmh_connection_t ewmh{};
  int screen = 0;
  xcb_window_t root = XCB_NONE;
  xcb_atom_t wmState = XCB_NONE;        // WM_STATE, the ICCCM state of a client
  xcb_atom_t wmChangeState = XCB_NONE;  // WM_CHANGE_STATE, the iconify request
  // Whether the window manager maintains _NET_WM_STATE_HIDDEN; if not, minimized falls
  // back to the ICCCM iconic state.
  bool hiddenSupported = false;
  // The EWMH window manager's check window (_NET_SUPPORTING_WM_CHECK), XCB_NONE when no
  // such manager runs: then the desktop finds the clients among the root's children and
  // activates windows itself. Looked at again when `managerStale` is set, which the events
  // about the root's property and the check window's end do.
  xcb_window_t managerCheck = XCB_NONE;
  bool managerStale = true;
  RoundTripCounter counter{nullptr};

  X11Context() = default;
  X11Context(const X11Context&) = delete;
  X11Context& operator=(const X11Context&) = delete;
  ~X11Context();

  // Opens the display (null: $DISPLAY) and interns the atoms. Null, with `error` set, when
  // the display cannot be opened.
  static std::unique_ptr<X11Context> Open(const char* display, std::string* error);

  bool EwmhManager() const { return managerCheck != XCB_NONE; }
  // Finds out whether an EWMH window manager runs, and what it supports; a stale
  // _NET_SUPPORTING_WM_CHECK left by a manager that has ended does not count.
  void CheckManager();
};

}  // namespace quarvel::platform::x11
