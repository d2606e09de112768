// The desktop as the hot-key engine sees it: the switch list of running programs, the
// active window, window states, and the few actions the engine takes on a window.
//
// One implementation keeps everything in memory for tests (SimDesktop); another talks to
// an X server with an EWMH window manager. Calls come from one thread at a time.
#pragma once

#include <vector>

#include "platform/pm/records.h"

namespace quarvel::platform {

class Desktop {
 public:
  virtual ~Desktop() = default;

  // The active top-level window, 0 when there is none.
  virtual pm::HWND QueryActiveWindow() = 0;

  // The switch handle of `hwnd`'s entry, 0 when the window has none.
  virtual pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) = 0;

  // Fills `entry` for the switch handle. Returns false when there is no such entry.
  virtual bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) = 0;

  // With `block` null, returns the number of entries in the switch list. Otherwise fills
  // at most min(256, (bufferBytes - 4) / 100) entries, in list order, sets cswentry and
  // returns the number copied. Every title is NUL-terminated within its 64 bytes.
  //
  // A count query starts a new snapshot of the whole list (titles and window states
  // included, fetched together); the contents query that follows and QueryWindowPos of
  // listed windows may be answered from that snapshot, so a search over the list costs
  // a fixed number of round trips, not one per window.
  virtual pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) = 0;

  // The whole switch list, however long, in list order: `entries` ends up holding one
  // record per listed window, each title NUL-terminated within its 64 bytes. The vector's
  // capacity is kept, so a caller that keeps it allocates only when the list has grown.
  // Starts a new snapshot, as the count query of QuerySwitchList does.
  virtual void ReadSwitchList(std::vector<pm::SWENTRY>& entries) = 0;

  // Whether SC_MAXIMIZE can change a window here. A desktop without a maximized state
  // (a tiling layout that ignores the request) says no, so that nothing is consumed for it.
  virtual bool CanMaximize() const { return true; }

  // The window's state (SWP_MINIMIZE, SWP_MAXIMIZE, SWP_RESTORE, SWP_HIDE in `fl`).
  // Returns false, with `swp` zeroed, for a window that no longer exists.
  virtual bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) = 0;

  // Shows the window (SWP_SHOW); other flags are ignored by the engine's callers.
  virtual bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y,
                            pm::LONG cx, pm::LONG cy, pm::ULONG fl) = 0;

  // Queues a message for another program's window; WM_SYSCOMMAND with SC_MINIMIZE,
  // SC_MAXIMIZE, SC_RESTORE or SC_HIDE is what the engine posts.
  virtual bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) = 0;

  // Brings the entry's program to the foreground.
  virtual bool SwitchToProgram(pm::HSWITCH hswitch) = 0;
};

}  // namespace quarvel::platform
