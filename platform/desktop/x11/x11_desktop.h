// The desktop on a live X server, with an EWMH window manager or without one.
//
// The switch list is _NET_CLIENT_LIST in its order (without an EWMH manager, the clients
// found among the root's children, see top_level_clients.h); a window's switch handle is
// its window id. A count query of the switch list takes a snapshot of the whole list with every
// title and state: one round trip for the root's properties, plus one, pipelined, for the
// windows that are new or changed since the last snapshot (see window_cache.h). The
// contents query, window states and actions of the same key press are answered from that
// snapshot. A window that has gone is left out of the list and makes the query about it
// fail; no X error ends the program.
//
// The desktop owns its connection. Calls come from one thread at a time (the engine lock);
// BeginKeyPress may come from the input thread at any time.
//
// A window that refuses the keyboard focus (WM_HINTS input False) is brought to the front
// by a switch but never becomes the focused window, so the active window stays what it
// was. Until the active window changes, such a window counts as active: it is the one in
// front, and a cycle over windows of one name then goes on past it.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/x11/window_cache.h"
#include "platform/desktop/x11/window_snapshot.h"
#include "platform/desktop/x11/x11_context.h"

namespace quarvel::platform {

class X11Desktop final : public Desktop {
 public:
  // Connects to `display` (null: $DISPLAY). Null, with `error` set, on failure.
  static std::unique_ptr<X11Desktop> Open(const char* display, std::string* error);

  // A key press is being handled: its time stamps the activation requests, and the
  // snapshot of an earlier press is no longer used.
  void BeginKeyPress(std::uint32_t time);

  // For measurements: round trips made so far, and the sequence number of the latest
  // request (itself one NoOperation request).
  std::uint64_t RoundTrips() const { return context_->counter.RoundTrips(); }
  unsigned int LastSequence() { return context_->counter.LastSequence(); }

  pm::HWND QueryActiveWindow() override;
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override;
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override;
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override;
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override;
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override;
  bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y, pm::LONG cx,
                    pm::LONG cy, pm::ULONG fl) override;
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
  bool SwitchToProgram(pm::HSWITCH hswitch) override;

 private:
  using Clock = std::chrono::steady_clock;

  explicit X11Desktop(std::unique_ptr<x11::X11Context> context);

  // Whether data fetched at `when` during key press `press` may still answer a query.
  bool Fresh(Clock::time_point when, std::uint64_t press) const;
  // Brings the root's properties and the cached window states up to date.
  void Refresh();
  const x11::RootState& Root();
  // The window's state, from the snapshot when it is fresh, else fetched. False when the
  // window does not exist (or the connection is broken).
  bool StateOf(pm::HWND hwnd, x11::WindowState& state);
  void Flush();
  // The window last switched to, while it counts as active (see above); else XCB_NONE.
  xcb_window_t SwitchedToWithoutFocus(xcb_window_t active);

  std::unique_ptr<x11::X11Context> context_;
  x11::RootState root_;
  Clock::time_point rootTime_{};
  std::uint64_t rootPress_ = 0;
  bool haveRoot_ = false;
  x11::WindowCache cache_;
  std::vector<x11::WindowState> single_;  // scratch for one window's fetch

  xcb_window_t switchedTo_ = XCB_NONE;  // refuses the focus
  xcb_window_t activeAtSwitch_ = XCB_NONE;

  std::atomic<std::uint32_t> keyTime_{0};
  std::atomic<std::uint64_t> press_{1};
};

}  // namespace quarvel::platform
