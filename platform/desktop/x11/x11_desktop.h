// The desktop on a live X server, with an EWMH window manager or without one.
//
// The switch list is _NET_CLIENT_LIST in its order (without an EWMH manager, the clients
// found among the root's children, see top_level_clients.h); a window's switch handle is
// its window id. The list, the active window and every listed window's title and state
// are kept in memory and brought up to date from the server's events (see
// desktop_model.h), so a query costs no round trip once the desktop is filled. Every
// window is kept, however long the list; a contents query copies as many as the caller's
// block holds. A window that has gone is left out of the list and makes the query about
// it fail; no X error ends the program.
//
// The desktop owns its connection and guards it with a lock of its own: the engine's
// calls (under the engine lock) and Pump may come from different threads. Pump and Fill
// let the input thread read the connection's events as they come, so that the state is
// current when a key press arrives (the events are applied at the latest by the next
// query otherwise).
//
// A window that refuses the keyboard focus (WM_HINTS input False) is brought to the front
// by a switch but never becomes the focused window, so the active window stays what it
// was. Until the active window changes, such a window counts as active: it is the one in
// front, and a cycle over windows of one name then goes on past it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/x11/desktop_model.h"
#include "platform/desktop/x11/window_snapshot.h"
#include "platform/desktop/x11/x11_context.h"

namespace quarvel::platform {

class X11Desktop final : public Desktop {
 public:
  // Connects to `display` (null: $DISPLAY). Null, with `error` set, on failure.
  static std::unique_ptr<X11Desktop> Open(const char* display, std::string* error);

  // A key press is being handled: its time stamps the activation requests.
  void BeginKeyPress(std::uint32_t time);

  // The connection's descriptor: readable when the server has sent something for Pump.
  int EventFd() const;
  // Applies what the server has sent and asks for what changed; never waits for it.
  void Pump();
  // Fetches the whole desktop now, every window's requests pipelined (a round trip for
  // the list and one for its windows), so that no later query waits for it.
  void Fill();

  // For measurements: round trips made so far, and the sequence number of the latest
  // request (itself one NoOperation request).
  std::uint64_t RoundTrips();
  unsigned int LastSequence();

  pm::HWND QueryActiveWindow() override;
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override;
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override;
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override;
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override;
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override;
  bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y,
                    pm::LONG cx, pm::LONG cy, pm::ULONG fl) override;
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
  bool SwitchToProgram(pm::HSWITCH hswitch) override;

 private:
  using Need = x11::DesktopModel::Need;

  explicit X11Desktop(std::unique_ptr<x11::X11Context> context);

  // The window's state: from memory for a listed window, else fetched. False when the
  // window does not exist (or the connection is broken). The lock is held.
  bool StateOf(pm::HWND hwnd, x11::WindowState& state);
  // The window last switched to, while it counts as active (see above); else XCB_NONE.
  xcb_window_t SwitchedToWithoutFocus(xcb_window_t active);

  std::mutex mutex_;
  std::unique_ptr<x11::X11Context> context_;
  x11::DesktopModel model_;
  std::vector<x11::WindowState> single_;  // scratch for one window's fetch

  xcb_window_t switchedTo_ = XCB_NONE;  // refuses the focus
  xcb_window_t activeAtSwitch_ = XCB_NONE;

  std::atomic<std::uint32_t> keyTime_{0};
};

}  // namespace quarvel::platform
