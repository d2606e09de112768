// The titles and states of the listed windows, kept between key presses and brought up to
// date by the events the server sends about them.
//
// Each listed window is watched (PropertyChange and StructureNotify); an event about a
// title or state marks the window for fetching again. Update costs one round trip for
// the root's properties, which also brings every event sent before it, and one more only
// when some window is new or changed, for all of those together (pipelined). In the
// common case, nothing has changed since the last key, so a switch costs one round trip.
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "platform/desktop/x11/top_level_clients.h"
#include "platform/desktop/x11/window_snapshot.h"
#include "platform/desktop/x11/x11_context.h"

namespace quarvel::platform::x11 {

class WindowCache {
 public:
  explicit WindowCache(X11Context& context) : context_(context), topLevel_(context) {}

  // Reads the root's properties into `root` (without an EWMH window manager, the clients
  // found among the root's children) and brings the states of its first `limit` clients
  // up to date. Clients that turn out to be gone are dropped from the cache.
  void Update(RootState& root, std::size_t limit);

  // Applies the events that have arrived so far.
  void ApplyEvents();

  // The cached state of a listed window, or null.
  const WindowState* Find(xcb_window_t window) const;

 private:
  struct Entry {
    WindowState state;
    bool stale = true;
  };
  void Apply(const xcb_generic_event_t& event);

  X11Context& context_;
  TopLevelClients topLevel_;
  std::unordered_map<xcb_window_t, Entry> entries_;
  std::vector<xcb_window_t> toFetch_;
  std::vector<WindowState> fetched_;
};

}  // namespace quarvel::platform::x11
