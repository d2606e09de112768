#include "platform/desktop/x11/desktop_model.h"

#include <xcb/xcbext.h>  // xcb_poll_for_reply

#include <cstdlib>
#include <iterator>

namespace quarvel::platform::x11 {

namespace {

constexpr std::uint32_t kWatchMask = XCB_EVENT_MASK_PROPERTY_CHANGE |
                                     XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                                     XCB_EVENT_MASK_FOCUS_CHANGE;
// Enough for a fill (the list, then its windows) and a change or two on top.
constexpr int kSettleRounds = 6;
// Windows per batch: the answers of one batch are taken in at once, and a few hundred
// windows take a millisecond or two, so that a key event is never held up for long.
constexpr std::size_t kBatchWindows = 256;

void SelectEvents(X11Context& context, xcb_window_t window, std::uint32_t mask) {
  // Checked and discarded: a window that is already gone answers with an error nobody reads.
  xcb_discard_reply(context.connection,
                    xcb_change_window_attributes_checked(context.connection, window,
                                                         XCB_CW_EVENT_MASK, &mask)
                        .sequence);
}

}  // namespace

DesktopModel::DesktopModel(X11Context& context) : context_(context), topLevel_(context) {
  ManagerChecked();
}

template <typename Change>
void DesktopModel::Update(Entry& entry, Change change) {
  const bool was = entry.Unsettled();
  change(entry);
  const bool now = entry.Unsettled();
  if (now && !was) ++unsettled_;
  if (was && !now) --unsettled_;
}

void DesktopModel::ManagerChecked() {
  // Without an EWMH manager the root's children are the clients: their comings and
  // goings are what changes the list.
  const std::uint32_t rootMask =
      XCB_EVENT_MASK_PROPERTY_CHANGE |
      (context_.EwmhManager() ? 0u : std::uint32_t{XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY});
  SelectEvents(context_, context_.root, rootMask);
  listDirty_ = true;
  activeDirty_ = true;
  topLevelDirty_ = true;
}

void DesktopModel::MarkDirty(xcb_window_t window) {
  auto it = entries_.find(window);
  if (it == entries_.end() || it->second.dirty) return;
  Update(it->second, [](Entry& entry) { entry.dirty = true; });
  marked_.push_back(window);
}

void DesktopModel::ApplyFocus(xcb_window_t window, std::uint8_t detail, std::uint8_t mode,
                              bool in) {
  if (context_.EwmhManager() || !entries_.contains(window)) return;
  // A keyboard grab (ours, on every hot key) moves no focus.
  if (mode == XCB_NOTIFY_MODE_GRAB || mode == XCB_NOTIFY_MODE_UNGRAB) return;
  if (detail == XCB_NOTIFY_DETAIL_POINTER || detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
      detail == XCB_NOTIFY_DETAIL_NONE) {
    return;
  }
  if (in) {
    root_.active = window;
  } else if (detail != XCB_NOTIFY_DETAIL_INFERIOR && root_.active == window) {
    root_.active = XCB_NONE;  // to a window that is no client; a FocusIn may follow
  }
}

void DesktopModel::Apply(const xcb_generic_event_t& event) {
  const xcb_ewmh_connection_t& ewmh = context_.ewmh;
  const bool withManager = context_.EwmhManager();
  switch (event.response_type & 0x7F) {
    case XCB_PROPERTY_NOTIFY: {
      const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
      const xcb_atom_t atom = notify.atom;
      if (notify.window == context_.root) {
        if (atom == ewmh._NET_SUPPORTING_WM_CHECK) context_.managerStale = true;
        if (atom == ewmh._NET_CLIENT_LIST) listDirty_ = true;
        if (atom == ewmh._NET_ACTIVE_WINDOW || atom == ewmh._NET_CURRENT_DESKTOP) {
          activeDirty_ = true;
        }
        return;
      }
      if (atom == ewmh._NET_WM_NAME || atom == XCB_ATOM_WM_NAME || atom == ewmh._NET_WM_STATE ||
          atom == context_.wmState || atom == ewmh._NET_WM_DESKTOP ||
          atom == XCB_ATOM_WM_HINTS) {
        MarkDirty(notify.window);
      }
      if (!withManager && atom == context_.wmState) topLevelDirty_ = true;
      return;
    }
    case XCB_MAP_NOTIFY:
    case XCB_UNMAP_NOTIFY: {
      // The two events share their layout up to the window.
      const auto& map = reinterpret_cast<const xcb_map_notify_event_t&>(event);
      if (map.event == context_.root) {
        topLevelDirty_ = topLevelDirty_ || !withManager;
      } else {
        MarkDirty(map.window);
      }
      return;
    }
    case XCB_REPARENT_NOTIFY: {
      const auto& reparent = reinterpret_cast<const xcb_reparent_notify_event_t&>(event);
      if (reparent.event == context_.root && !withManager) topLevelDirty_ = true;
      return;
    }
    case XCB_DESTROY_NOTIFY: {
      const auto& destroy = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
      if (destroy.window == context_.managerCheck) context_.managerStale = true;
      if (destroy.event == context_.root && !withManager) topLevelDirty_ = true;
      auto it = entries_.find(destroy.window);
      if (it != entries_.end()) Forget(it);  // the list follows; until then it is skipped
      return;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
      const auto& focus = reinterpret_cast<const xcb_focus_in_event_t&>(event);
      ApplyFocus(focus.event, focus.detail, focus.mode,
                 (event.response_type & 0x7F) == XCB_FOCUS_IN);
      return;
    }
    default: return;  // errors of requests sent without a check need no answer
  }
}

void DesktopModel::ApplyEvents() {
  while (xcb_generic_event_t* event = xcb_poll_for_event(context_.connection)) {
    Apply(*event);
    std::free(event);
  }
}

void DesktopModel::Forget(std::unordered_map<xcb_window_t, Entry>::iterator it) {
  if (it->second.Unsettled()) --unsettled_;
  entries_.erase(it);
}

void DesktopModel::SetClients(std::vector<xcb_window_t>& clients) {
  if (clients == root_.clients) return;
  ++generation_;
  for (xcb_window_t window : clients) {
    auto [it, added] = entries_.try_emplace(window);
    if (added) {
      // Watched before it is fetched: a change after the fetch always sends an event.
      SelectEvents(context_, window, kWatchMask);
      it->second.id = ++nextId_;
      ++unsettled_;  // new entries are dirty
      marked_.push_back(window);
    }
    it->second.seen = generation_;
  }
  for (auto it = entries_.begin(); it != entries_.end();) {
    if (it->second.seen == generation_) {
      ++it;
      continue;
    }
    SelectEvents(context_, it->first, 0);  // no longer listed: no more news of it
    const auto next = std::next(it);
    Forget(it);
    it = next;
  }
  root_.clients.swap(clients);
}

void DesktopModel::TakeIn(Batch& batch) {
  const RootRequests& root = batch.rootRequests;
  if (root.list || root.active) {
    listInFlight_ -= root.list ? 1 : 0;
    activeInFlight_ -= root.active ? 1 : 0;
    RootState fresh;
    CollectRoot(context_, root, fresh);
    if (context_.EwmhManager()) {  // else the manager ended meanwhile: the answer is moot
      if (root.active) {
        root_.active = fresh.active;
        root_.currentDesktop = fresh.currentDesktop;
      }
      if (root.list) SetClients(fresh.clients);
    }
  }
  for (std::size_t i = 0; i < batch.windows.size(); ++i) {
    WindowState state;
    state.window = batch.windows[i];
    const bool exists = CollectWindow(context_, batch.requests[i], state);
    auto it = entries_.find(state.window);
    // Left out when the window left the list meanwhile (and maybe came back as a new entry).
    if (it == entries_.end() || it->second.id != batch.ids[i]) continue;
    Update(it->second, [&](Entry& entry) {
      --entry.inFlight;
      entry.known = exists;
      if (exists) entry.state = state;
    });
  }
}

void DesktopModel::TakeArrived() {
  while (!batches_.empty()) {
    Batch& front = batches_.front();
    if (!front.arrived) {
      void* reply = nullptr;
      xcb_generic_error_t* error = nullptr;
      if (xcb_poll_for_reply(context_.connection, front.sentinel.sequence, &reply, &error) == 0) {
        return;  // still on its way
      }
      std::free(reply);
      std::free(error);
    }
    context_.counter.Arrived(front.sentinel.sequence);
    Batch batch = std::move(front);
    batches_.pop_front();
    TakeIn(batch);
  }
}

void DesktopModel::SearchTopLevel() {
  topLevelDirty_ = false;
  RootState fresh;
  topLevel_.Fetch(fresh);
  root_.active = fresh.active;
  root_.currentDesktop = 0;
  SetClients(fresh.clients);
}

void DesktopModel::SendMarked() {
  Batch batch;
  if (context_.EwmhManager() && (listDirty_ || activeDirty_)) {
    batch.rootRequests = SendRootRequests(context_, listDirty_, activeDirty_);
    listInFlight_ += listDirty_ ? 1 : 0;
    activeInFlight_ += activeDirty_ ? 1 : 0;
  }
  listDirty_ = false;
  activeDirty_ = false;
  auto send = [this](Batch& full) {
    full.sentinel = xcb_get_input_focus(context_.connection);
    batches_.push_back(std::move(full));
    full = Batch{};
  };
  for (xcb_window_t window : marked_) {
    auto it = entries_.find(window);
    if (it == entries_.end() || !it->second.dirty) continue;
    Update(it->second, [](Entry& entry) {
      entry.dirty = false;
      ++entry.inFlight;
    });
    batch.windows.push_back(window);
    batch.ids.push_back(it->second.id);
    batch.requests.push_back(SendWindowRequests(context_, window));
    if (batch.windows.size() == kBatchWindows) send(batch);
  }
  marked_.clear();
  const bool empty = !batch.rootRequests.list && !batch.rootRequests.active && batch.windows.empty();
  if (!empty) send(batch);
  xcb_flush(context_.connection);
}

void DesktopModel::Pump() {
  ApplyEvents();
  if (context_.managerStale) {
    context_.CheckManager();
    ManagerChecked();
  }
  TakeArrived();
  if (!context_.EwmhManager() && topLevelDirty_) SearchTopLevel();
  SendMarked();
}

bool DesktopModel::Met(Need need) const {
  if (!context_.EwmhManager()) return !topLevelDirty_ && (need == Need::kActive || unsettled_ == 0);
  if (need == Need::kActive) return !activeDirty_ && activeInFlight_ == 0;
  return !listDirty_ && listInFlight_ == 0 && unsettled_ == 0;
}

void DesktopModel::Settle(Need need) {
  for (int round = 0; round < kSettleRounds; ++round) {
    Pump();
    if (Met(need) || batches_.empty()) return;
    // Every batch sent is answered once the last one is.
    Batch& last = batches_.back();
    context_.counter.BeforeWait(last.sentinel.sequence);
    std::free(xcb_get_input_focus_reply(context_.connection, last.sentinel, nullptr));
    last.arrived = true;
  }
  Pump();
}

const WindowState* DesktopModel::Find(xcb_window_t window) const {
  auto it = entries_.find(window);
  return it == entries_.end() || !it->second.known ? nullptr : &it->second.state;
}

}  // namespace quarvel::platform::x11
