/*
 * Keeps a map of window states in step with the server by fetching just the entries that are new
 * or marked stale. Update drains the event queue, reads the root state by the EWMH or the tree
 * path, drains again, trims the map to the wanted windows and refetches the stale ones in one
 * batch. Apply merely marks or erases entries and never fetches, so a changed window has no usable
 * state until the next Update.
 */
#include "platform/desktop/x11/window_cache.h"

#include <cstdlib>
#include <unordered_set>

namespace quarvel::platform::x11 {

namespace {

// StructureNotify on the window itself brings its map, unmap and destroy events. Selecting this
// mask replaces what this connection had selected on the window and leaves other clients'
// selections alone.
constexpr std::uint32_t kWatchMask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

}  // namespace

void WindowCache::Apply(const xcb_generic_event_t& event) {
  // The top bit marks events sent by another client through SendEvent. Masking it off treats both
  // kinds alike: 0x9C becomes 0x1C, PropertyNotify.
  switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      if (notify.window == context_.root) {
        if (notify.atom == context_.ewmh._NET_SUPPORTING_WM_CHECK) context_.managerStale = true;
        return;
      }
      auto it = entries_.find(notify.window);
      // Dropping an entry does not end the watch, so events for windows no longer cached still
      // arrive here.
      if (it == entries_.end()) return;
      const xcb_ewmh_connection_t& ewmh = context_.ewmh;
      const xcb_atom_t atom = notify.atom;
      if (atom == ewmh._NET_WM_NAME || atom == XCB_ATOM_WM_NAME || atom == ewmh._NET_WM_STATE ||
          atom == context_.wmState || atom == ewmh._NET_WM_DESKTOP) {
        it->second.stale = true;
      }
      return;
    }
    case XCB_MAP_NOTIFY: {
      auto it = entries_.find(reinterpret_cast<const xcb_map_notify_event_t&>(event).window);
      if (it != entries_.end()) it->second.stale = true;
      return;
    }
    case XCB_UNMAP_NOTIFY: {
      auto it = entries_.find(reinterpret_cast<const xcb_unmap_notify_event_t&>(event).window);
      if (it != entries_.end()) it->second.stale = true;
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const xcb_window_t window = reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window;
      if (window == context_.managerCheck) context_.managerStale = true;  // the manager ended
      entries_.erase(window);
      return;
    }
    default: return;  // errors of requests sent without a check need no answer
  }
}

void WindowCache::ApplyEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(context_.connection)) {
    Apply(*event);
    std::free(event);
  }
}

void WindowCache::Update(RootState& root, std::size_t limit) {
  // Must come before the manager test, since these events may set managerStale and so decide which
  // path is taken.
  ApplyEvents();
  if (context_.managerStale) context_.CheckManager();
  if (context_.EwmhManager()) {
    FetchRootState(context_, root);
  } else {
    topLevel_.Fetch(root);
  }
  ApplyEvents();  // everything the server sent before its replies is here now

  const std::size_t listed = std::min(root.clients.size(), limit);
  std::unordered_set<xcb_window_t> wanted(root.clients.begin(), root.clients.begin() + listed);
  std::erase_if(entries_, [&](const auto& entry) { return !wanted.contains(entry.first); });

  toFetch_.clear();
  for (std::size_t i = 0; i < listed; ++i) {
    const xcb_window_t window = root.clients[i];
    // An existing entry is left as it is; a new one starts out stale, so it is fetched below.
    auto [it, added] = entries_.try_emplace(window);
    if (added) {
      // Watch before fetching: a change after the fetch then always sends an event.
      xcb_discard_reply(context_.connection,
                        xcb_change_window_attributes_checked(context_.connection, window,
                                                             XCB_CW_EVENT_MASK, &kWatchMask)
                            .sequence);
    }
    if (it->second.stale) toFetch_.push_back(window);
  }
  if (toFetch_.empty()) return;

  FetchWindowStates(context_, toFetch_, fetched_);
  for (xcb_window_t window : toFetch_) entries_.erase(window);  // gone unless fetched
  // A change that happens during the fetch has its event still queued, and the next ApplyEvents
  // marks the entry stale again.
  for (const WindowState& state : fetched_) entries_[state.window] = {state, false};
}

const WindowState* WindowCache::Find(xcb_window_t window) const {
  auto it = entries_.find(window);
  // The pointer leads into the map and ends with the entry, which Update or a destroy event may
  // erase.
  return it == entries_.end() || it->second.stale ? nullptr : &it->second.state;
}

}  // namespace quarvel::platform::x11
