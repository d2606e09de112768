/*
 * Keeps a live list of the compositor's windows from the wlr foreign-toplevel protocol and sends
 * requests back for single windows. Open binds the manager and a seat and waits for the first
 * windows; after that Dispatch or Sync must run for the list to change. Events gather in an
 * entry's pending half and become visible when `done` copies them to current. One mutex guards the
 * entries and the connection state, and the event callbacks run while it is held.
 */
#include "platform/desktop/wlr/toplevel_list.h"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "wlr-foreign-toplevel-management-unstable-v1-client-protocol.h"

namespace quarvel::platform::wlr {

namespace {

// The highest protocol version whose events this client knows.
constexpr std::uint32_t kManagerVersion = 3;

}  // namespace

// One announced window: what the compositor last confirmed with `done`, and what it has
// sent since.
struct ToplevelList::Entry {
  // The listener gets a single data pointer, the entry; this leads back to the list. Entries are
  // held by unique_ptr so that their address stays the same when the vector grows or is reversed.
  ToplevelList* list = nullptr;
  zwlr_foreign_toplevel_handle_v1* handle = nullptr;
  Toplevel current;
  Toplevel pending;
  bool confirmed = false;  // a first `done` has arrived: the window is listed
};

// These callbacks run inside a dispatch or roundtrip whose caller holds mutex_, so they must not
// lock it themselves.
struct HandleListener {
  static ToplevelList::Entry& Of(void* data) { return *static_cast<ToplevelList::Entry*>(data); }

  static void Title(void* data, zwlr_foreign_toplevel_handle_v1*, const char* title) {
    Of(data).pending.title = title != nullptr ? title : "";
  }
  static void AppId(void* data, zwlr_foreign_toplevel_handle_v1*, const char* appId) {
    Of(data).pending.appId = appId != nullptr ? appId : "";
  }
  // Not used here, but libwayland aborts on an event whose slot in the listener table is null.
  static void OutputEnter(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void OutputLeave(void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {}
  static void State(void* data, zwlr_foreign_toplevel_handle_v1*, wl_array* states) {
    Toplevel& pending = Of(data).pending;
    // The event carries the full set of states, so the flags start from false: after {maximized},
    // an event with {activated} alone ends the maximized state.
    pending.activated = pending.minimized = pending.maximized = pending.fullscreen = false;
    // wl_array gives its size in bytes: 8 bytes are two states.
    const std::size_t count = states->size / sizeof(std::uint32_t);
    const auto* values = static_cast<const std::uint32_t*>(states->data);
    for (std::size_t i = 0; i < count; ++i) {
      switch (values[i]) {
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED: pending.activated = true; break;
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MINIMIZED: pending.minimized = true; break;
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_MAXIMIZED: pending.maximized = true; break;
        case ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_FULLSCREEN: pending.fullscreen = true; break;
        default: break;
      }
    }
  }
  static void Done(void* data, zwlr_foreign_toplevel_handle_v1*) {
    ToplevelList::Entry& entry = Of(data);
    // pending is copied, not moved or reset, because later events bring only what changed: a new
    // title alone must keep the app id and states.
    entry.current = entry.pending;
    entry.confirmed = true;
    entry.list->Changed();
  }
  static void Closed(void* data, zwlr_foreign_toplevel_handle_v1* handle) {
    ToplevelList::Entry& entry = Of(data);
    // Taken out before the erase below, which frees the entry; nothing may touch `entry` after
    // that.
    ToplevelList* list = entry.list;
    zwlr_foreign_toplevel_handle_v1_destroy(handle);
    std::erase_if(list->entries_, [&entry](const auto& e) { return e.get() == &entry; });
    list->Changed();
  }
  static void Parent(void*, zwlr_foreign_toplevel_handle_v1*, zwlr_foreign_toplevel_handle_v1*) {}

  // The order must be that of the events in the protocol, since libwayland picks the function by
  // event number.
  static constexpr zwlr_foreign_toplevel_handle_v1_listener kListener = {
      Title, AppId, OutputEnter, OutputLeave, State, Done, Closed, Parent};
};

void ToplevelList::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                            const char* interface, std::uint32_t version) {
  auto* list = static_cast<ToplevelList*>(data);
  if (std::strcmp(interface, zwlr_foreign_toplevel_manager_v1_interface.name) == 0 &&
      list->manager_ == nullptr) {
    // Never binds above what the compositor offers or this client knows: an offer of 2 gives 2, an
    // offer of 5 gives 3.
    list->version_ = std::min(version, kManagerVersion);
    list->manager_ = static_cast<zwlr_foreign_toplevel_manager_v1*>(wl_registry_bind(
        registry, name, &zwlr_foreign_toplevel_manager_v1_interface, list->version_));
    // Static because libwayland keeps the pointer and does not copy the table.
    static const zwlr_foreign_toplevel_manager_v1_listener kManagerListener = {OnToplevel,
                                                                               OnFinished};
    zwlr_foreign_toplevel_manager_v1_add_listener(list->manager_, &kManagerListener, list);
  } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && list->seat_ == nullptr) {
    list->seat_ = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  }
}

void ToplevelList::OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

void ToplevelList::OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1*,
                              zwlr_foreign_toplevel_handle_v1* handle) {
  auto* list = static_cast<ToplevelList*>(data);
  auto entry = std::make_unique<Entry>();
  entry->list = list;
  entry->handle = handle;
  // Only pending gets the number here; current receives it with the first `done`, before which the
  // window is not listed.
  entry->pending.id = list->nextId_++;
  zwlr_foreign_toplevel_handle_v1_add_listener(handle, &HandleListener::kListener, entry.get());
  list->entries_.push_back(std::move(entry));
}

void ToplevelList::OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager) {
  auto* list = static_cast<ToplevelList*>(data);
  zwlr_foreign_toplevel_manager_v1_destroy(manager);
  // Set to null so that the destructor does not destroy the manager a second time. Windows already
  // announced keep their handles.
  list->manager_ = nullptr;
}

std::unique_ptr<ToplevelList> ToplevelList::Open(const char* display, std::string* error) {
  static const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
  std::unique_ptr<ToplevelList> list(new ToplevelList());
  list->display_ = wl_display_connect(display);
  if (list->display_ == nullptr) {
    if (error != nullptr) *error = "cannot connect to the Wayland compositor";
    return nullptr;
  }
  // Declared after `list`, so an early return releases the mutex before the destructor of the list
  // locks it.
  std::lock_guard<std::mutex> guard(list->mutex_);
  list->registry_ = wl_display_get_registry(list->display_);
  wl_registry_add_listener(list->registry_, &kRegistryListener, list.get());
  // The globals, then the windows the manager announces, then their first states.
  for (int i = 0; i < 3; ++i) {
    // Each roundtrip waits until the compositor has handled all that was sent before, and runs the
    // callbacks for what came back on this thread.
    if (wl_display_roundtrip(list->display_) < 0) {
      if (error != nullptr) *error = "the Wayland compositor closed the connection";
      return nullptr;
    }
  }
  // wlroots announces the windows that exist when a client binds newest first, and later
  // ones as they open: turn the first batch round so that the whole list runs oldest
  // first, and number it in that order.
  std::reverse(list->entries_.begin(), list->entries_.end());
  list->nextId_ = 1;
  // Windows announced as C, B, A got 1, 2, 3; after the reversal A is 1, B 2, C 3, and the next
  // window gets 4. Both halves are renumbered: confirmed entries are looked up by current, and the
  // next `done` overwrites it from pending.
  for (auto& entry : list->entries_) entry->current.id = entry->pending.id = list->nextId_++;
  if (list->manager_ == nullptr) {
    if (error != nullptr) {
      *error = "the compositor offers no window list (zwlr_foreign_toplevel_manager_v1)";
    }
    return nullptr;
  }
  return list;
}

// Frees the protocol objects before the display they belong to. The null checks let it also clean
// up after an Open that stopped halfway.
ToplevelList::~ToplevelList() {
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto& entry : entries_) zwlr_foreign_toplevel_handle_v1_destroy(entry->handle);
  entries_.clear();
  if (manager_ != nullptr) zwlr_foreign_toplevel_manager_v1_destroy(manager_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

void ToplevelList::SetOnChange(std::function<void()> onChange) {
  std::lock_guard<std::mutex> guard(mutex_);
  onChange_ = std::move(onChange);
}

// Runs with mutex_ held, so the callback must not call a method of this list that locks it, such
// as Snapshot: that would deadlock. It runs on whichever thread is dispatching or making a
// request.
void ToplevelList::Changed() {
  if (onChange_) onChange_();
}

// Call with mutex_ held. Loss is final: lost_ is never cleared. The first call that sees it drops
// the windows and reports the change; later calls find the list empty and stay quiet. Entry
// pointers obtained earlier are dead once this returns true.
bool ToplevelList::LostLocked() {
  if (!lost_ && wl_display_get_error(display_) != 0) lost_ = true;
  if (lost_ && !entries_.empty()) {
    // The compositor has gone, and every window with it.
    for (auto& entry : entries_) zwlr_foreign_toplevel_handle_v1_destroy(entry->handle);
    entries_.clear();
    Changed();
  }
  return lost_;
}

// EAGAIN means that the socket is full; the rest stays in libwayland's buffer for a later flush,
// so it counts as success.
bool ToplevelList::Flush() { return wl_display_flush(display_) >= 0 || errno == EAGAIN; }

// Handles what has already arrived, without waiting for more. prepare_read refuses while events
// are queued, so those are dispatched first; once it succeeds, it must be followed by either
// read_events or cancel_read.
bool ToplevelList::Dispatch() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (LostLocked()) return false;
  while (wl_display_prepare_read(display_) != 0) {
    if (wl_display_dispatch_pending(display_) < 0) return !LostLocked();
  }
  Flush();
  pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
  // A timeout of 0 makes poll return at once. When a hang-up comes together with data, the data is
  // read first; without data it marks the connection lost.
  if (::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0) {
    if (wl_display_read_events(display_) < 0) return !LostLocked();
  } else {
    wl_display_cancel_read(display_);
    if ((readable.revents & (POLLHUP | POLLERR)) != 0) lost_ = true;
  }
  if (LostLocked()) return false;
  // read_events only queues the events; the callbacks run here.
  wl_display_dispatch_pending(display_);
  return !LostLocked();
}

bool ToplevelList::Sync() {
  std::lock_guard<std::mutex> guard(mutex_);
  if (LostLocked()) return false;
  // Blocks until the compositor answers. The return value is not needed, because a failure shows
  // in the display error that LostLocked checks.
  wl_display_roundtrip(display_);
  return !LostLocked();
}

int ToplevelList::Fd() const { return wl_display_get_fd(display_); }

bool ToplevelList::Connected() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return !lost_ && wl_display_get_error(display_) == 0;
}

std::vector<Toplevel> ToplevelList::Snapshot() const {
  std::lock_guard<std::mutex> guard(mutex_);
  if (lost_) return {};
  std::vector<Toplevel> windows;
  windows.reserve(entries_.size());
  for (const auto& entry : entries_) {
    // Windows still waiting for their first `done` are left out, as their title and states may be
    // incomplete. The result holds copies, usable without the lock.
    if (entry->confirmed) windows.push_back(entry->current);
  }
  return windows;
}

// Call with mutex_ held, and use the pointer only while it stays held: a close event frees the
// entry.
ToplevelList::Entry* ToplevelList::FindEntry(std::uint32_t id) const {
  for (const auto& entry : entries_) {
    if (entry->confirmed && entry->current.id == id) return entry.get();
  }
  return nullptr;
}

std::optional<Toplevel> ToplevelList::Find(std::uint32_t id) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Entry* entry = FindEntry(id);
  if (entry == nullptr) return std::nullopt;
  return entry->current;
}

bool ToplevelList::Activate(std::uint32_t id) {
  std::lock_guard<std::mutex> guard(mutex_);
  Entry* entry = FindEntry(id);
  // LostLocked may free the entries, so `entry` is used only after it has returned false. Without
  // a seat there is nothing to activate the window for.
  if (entry == nullptr || seat_ == nullptr || LostLocked()) return false;
  zwlr_foreign_toplevel_handle_v1_activate(entry->handle, seat_);
  // True means that the request was sent or is buffered, not that the window is active; that shows
  // in a later state event.
  return Flush();
}

// The minimize and maximize requests all take just the handle, so one function does the lookup,
// the loss check and the flush for the four of them.
bool ToplevelList::Request(std::uint32_t id, void (*request)(zwlr_foreign_toplevel_handle_v1*)) {
  std::lock_guard<std::mutex> guard(mutex_);
  Entry* entry = FindEntry(id);
  if (entry == nullptr || LostLocked()) return false;
  request(entry->handle);
  return Flush();
}

// Changes nothing in the entry: the minimized flag follows when the compositor reports it, and
// stays as it was if the compositor ignores the request.
bool ToplevelList::SetMinimized(std::uint32_t id, bool minimized) {
  return Request(id, minimized ? zwlr_foreign_toplevel_handle_v1_set_minimized
                               : zwlr_foreign_toplevel_handle_v1_unset_minimized);
}

bool ToplevelList::SetMaximized(std::uint32_t id, bool maximized) {
  return Request(id, maximized ? zwlr_foreign_toplevel_handle_v1_set_maximized
                               : zwlr_foreign_toplevel_handle_v1_unset_maximized);
}

}  // namespace quarvel::platform::wlr
