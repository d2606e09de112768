/*
 * Keeps a live list of KWin's windows from the events of KDE's window-management protocol, on a
 * Wayland connection of its own. Handlers run wherever events are dispatched, on the reader thread
 * or inside Sync and CatchUp, with mutex_ held; they update the entries and set changed_. Notify
 * then turns changed_ into one callback after mutex_ has been released. Requests find their entry
 * under the same lock and are flushed at once. When the connection fails, LostLocked empties the
 * list, and it stays empty.
 */
#include "platform/desktop/kwin/plasma_window_list.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "plasma-window-management-client-protocol.h"

namespace quarvel::platform::kwin {

namespace {

// The highest protocol version whose events this client knows. From 13 on, windows are
// announced with their uuid.
constexpr std::uint32_t kManagerVersion = 16;
constexpr std::uint32_t kUuidVersion = 13;

// Each is a bit of the state word: State tests it in what KWin sends, and SetState takes it both
// as mask and as value.
constexpr std::uint32_t kActive = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_ACTIVE;
constexpr std::uint32_t kMinimized = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MINIMIZED;
constexpr std::uint32_t kMaximized = ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_MAXIMIZED;

}  // namespace

// libwayland keeps a raw pointer to the entry as listener data, so entries are held by unique_ptr:
// the vector may grow or close gaps without moving them. `list` leads the static handlers back to
// the owner.
struct PlasmaWindowList::Entry {
  PlasmaWindowList* list = nullptr;
  org_kde_plasma_window* handle = nullptr;
  KWinWindow window;
  bool initialized = false;  // the initial state has arrived: the window is listed
};

// The handlers run with mutex_ already held by whoever dispatches, so they must neither lock it
// nor call a public method that does.
struct WindowListener {
  static PlasmaWindowList::Entry& Of(void* data) {
    return *static_cast<PlasmaWindowList::Entry*>(data);
  }
  // Before its initial state a window is in no Snapshot, so changes to it are not worth a
  // callback; InitialState reports it once, complete.
  static void Touch(PlasmaWindowList::Entry& entry) {
    if (entry.initialized) entry.list->changed_ = true;
  }

  static void Title(void* data, org_kde_plasma_window*, const char* title) {
    Of(data).window.title = title != nullptr ? title : "";
    Touch(Of(data));
  }
  static void AppId(void* data, org_kde_plasma_window*, const char* appId) {
    Of(data).window.appId = appId != nullptr ? appId : "";
    Touch(Of(data));
  }
  // `flags` is the whole state, not a difference, so a missing bit clears its field: kActive |
  // kMaximized sets active and maximized and turns minimized off.
  static void State(void* data, org_kde_plasma_window*, std::uint32_t flags) {
    KWinWindow& window = Of(data).window;
    window.active = (flags & kActive) != 0;
    window.minimized = (flags & kMinimized) != 0;
    window.maximized = (flags & kMaximized) != 0;
    window.skipTaskbar = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_SKIPTASKBAR) != 0;
    window.skipSwitcher = (flags & ORG_KDE_PLASMA_WINDOW_MANAGEMENT_STATE_SKIPSWITCHER) != 0;
    Touch(Of(data));
  }
  static void Desktop(void*, org_kde_plasma_window*, std::int32_t) {}
  static void IconName(void*, org_kde_plasma_window*, const char*) {}
  // The proxy is destroyed before its entry, so that no event can reach freed memory. Erasing
  // frees `entry`, which is why `list` is read first and nothing touches the entry afterwards.
  static void Unmapped(void* data, org_kde_plasma_window* handle) {
    PlasmaWindowList::Entry& entry = Of(data);
    PlasmaWindowList* list = entry.list;
    if (entry.initialized) list->changed_ = true;
    org_kde_plasma_window_destroy(handle);
    std::erase_if(list->entries_, [&entry](const auto& e) { return e.get() == &entry; });
  }
  // From here on Snapshot and FindEntry see the window. Its place in the list was fixed by Track,
  // so the order is that of the announcements, whichever initial state comes first.
  static void InitialState(void* data, org_kde_plasma_window*) {
    Of(data).initialized = true;
    Of(data).list->changed_ = true;
  }
  static void Parent(void*, org_kde_plasma_window*, org_kde_plasma_window*) {}
  static void Geometry(void*, org_kde_plasma_window*, std::int32_t, std::int32_t, std::uint32_t,
                       std::uint32_t) {}
  static void Icon(void*, org_kde_plasma_window*) {}
  static void Pid(void* data, org_kde_plasma_window*, std::uint32_t pid) {
    Of(data).window.pid = pid;
    Touch(Of(data));
  }
  static void DesktopEntered(void*, org_kde_plasma_window*, const char*) {}
  static void DesktopLeft(void*, org_kde_plasma_window*, const char*) {}
  static void Menu(void*, org_kde_plasma_window*, const char*, const char*) {}
  static void ActivityEntered(void*, org_kde_plasma_window*, const char*) {}
  static void ActivityLeft(void*, org_kde_plasma_window*, const char*) {}
  static void ResourceName(void*, org_kde_plasma_window*, const char*) {}

  // The slots are filled by position and must follow the protocol's event order. Title and AppId
  // have the same signature, so swapping them would still compile and mix up the two texts.
  static constexpr org_kde_plasma_window_listener kListener = {
      Title,        AppId,  State,           Desktop,      IconName,    Unmapped,
      InitialState, Parent, Geometry,        Icon,         Pid,         DesktopEntered,
      DesktopLeft,  Menu,   ActivityEntered, ActivityLeft, ResourceName};
};

void PlasmaWindowList::OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                                const char* interface, std::uint32_t version) {
  auto* list = static_cast<PlasmaWindowList*>(data);
  if (std::strcmp(interface, org_kde_plasma_window_management_interface.name) != 0 ||
      list->manager_ != nullptr) {
    return;
  }
  static const org_kde_plasma_window_management_listener kManagerListener = {
      OnShowDesktop, OnWindow, OnStackingOrder, OnStackingOrderUuid, OnWindowWithUuid};
  // Binding above the offered version is a protocol error, and binding above kManagerVersion would
  // bring events without a handler. An offer of 18 binds 16, an offer of 10 binds 10 and gets its
  // windows through OnWindow.
  list->version_ = std::min(version, kManagerVersion);
  list->manager_ = static_cast<org_kde_plasma_window_management*>(wl_registry_bind(
      registry, name, &org_kde_plasma_window_management_interface, list->version_));
  org_kde_plasma_window_management_add_listener(list->manager_, &kManagerListener, list);
}

void PlasmaWindowList::OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}
void PlasmaWindowList::OnShowDesktop(void*, org_kde_plasma_window_management*, std::uint32_t) {}
void PlasmaWindowList::OnStackingOrder(void*, org_kde_plasma_window_management*, wl_array*) {}
void PlasmaWindowList::OnStackingOrderUuid(void*, org_kde_plasma_window_management*, const char*) {}

void PlasmaWindowList::OnWindow(void* data, org_kde_plasma_window_management* manager,
                                std::uint32_t id) {
  auto* list = static_cast<PlasmaWindowList*>(data);
  if (list->version_ >= kUuidVersion) return;  // announced again with its uuid
  list->Track(org_kde_plasma_window_management_get_window(manager, id), "");
}

void PlasmaWindowList::OnWindowWithUuid(void* data, org_kde_plasma_window_management* manager,
                                        std::uint32_t, const char* uuid) {
  auto* list = static_cast<PlasmaWindowList*>(data);
  const char* id = uuid != nullptr ? uuid : "";
  list->Track(org_kde_plasma_window_management_get_window_by_uuid(manager, id), id);
}

// Called from a handler, so mutex_ is held. The listener is attached before control returns to the
// dispatcher, so none of the window's events is missed. The entry starts uninitialized and stays
// hidden until InitialState.
void PlasmaWindowList::Track(org_kde_plasma_window* handle, std::string uuid) {
  auto entry = std::make_unique<Entry>();
  entry->list = this;
  entry->handle = handle;
  entry->window.id = nextId_++;
  entry->window.uuid = std::move(uuid);
  org_kde_plasma_window_add_listener(handle, &WindowListener::kListener, entry.get());
  entries_.push_back(std::move(entry));
}

std::unique_ptr<PlasmaWindowList> PlasmaWindowList::Open(const char* display, std::string* error) {
  static const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};
  std::unique_ptr<PlasmaWindowList> list(new PlasmaWindowList());
  list->display_ = wl_display_connect(display);
  if (list->display_ == nullptr) {
    if (error != nullptr) *error = "cannot connect to the Wayland compositor";
    return nullptr;
  }
  {
    // Declared after `list`, so on an early return the lock is released before the destructor of
    // the half-built list takes it.
    std::lock_guard<std::mutex> guard(list->mutex_);
    list->registry_ = wl_display_get_registry(list->display_);
    wl_registry_add_listener(list->registry_, &kRegistryListener, list.get());
    // The globals, then the windows the manager announces, then their initial states.
    for (int i = 0; i < 3; ++i) {
      if (wl_display_roundtrip(list->display_) < 0) {
        if (error != nullptr) *error = "the Wayland compositor closed the connection";
        return nullptr;
      }
    }
    if (list->manager_ == nullptr) {
      if (error != nullptr) {
        *error = "KWin does not grant Quarvel its window list (org_kde_plasma_window_management)";
      }
      return nullptr;
    }
    // The windows found while opening are the starting point, not a change; without this the
    // reader's first Notify would report them.
    list->changed_ = false;
  }
  // Lets the destructor wake the reader, which otherwise sleeps in poll without a time limit.
  list->stopFd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (list->stopFd_ < 0) {
    if (error != nullptr) *error = std::string("eventfd: ") + std::strerror(errno);
    return nullptr;
  }
  // The thread starts last, when all it uses is set up. The raw pointer stays valid because the
  // destructor joins the thread.
  PlasmaWindowList* self = list.get();
  list->reader_ = std::thread([self] { self->ReadLoop(); });
  return list;
}

// The reader must be joined first, since it uses the display and stopFd_. After that the proxies
// go before the connection they belong to. Also runs for a list whose Open failed, hence the
// checks for what was never created.
PlasmaWindowList::~PlasmaWindowList() {
  if (reader_.joinable()) {
    const std::uint64_t one = 1;
    (void)!write(stopFd_, &one, sizeof one);
    reader_.join();
  }
  if (stopFd_ >= 0) close(stopFd_);
  std::lock_guard<std::mutex> guard(mutex_);
  for (auto& entry : entries_) org_kde_plasma_window_destroy(entry->handle);
  entries_.clear();
  if (manager_ != nullptr) org_kde_plasma_window_management_destroy(manager_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

void PlasmaWindowList::ReadLoop() {
  // Between wl_display_prepare_read and the read (or its cancel) this thread takes no lock:
  // a Sync() or CatchUp() holding the lock may be waiting inside libwayland for this very
  // read.
  for (;;) {
    // Reports what the previous round dispatched, at a point where this thread holds neither the
    // lock nor a prepared read.
    Notify();
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (LostLocked()) break;
      bool prepared = true;
      // A nonzero result means that events are still queued; they have to be dispatched before a
      // read can be prepared.
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
          lost_ = true;
          prepared = false;
          break;
        }
      }
      if (!prepared) {
        // Empties the list and sets changed_, so that the Notify after the loop tells the listener
        // that the windows are gone.
        LostLocked();
        break;
      }
      // Requests still buffered must leave before the wait, or poll could sleep on an answer to
      // something never sent.
      Flush();
    }
    pollfd fds[2] = {{wl_display_get_fd(display_), POLLIN, 0}, {stopFd_, POLLIN, 0}};
    while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
    }
    // A prepared read has to be cancelled, or another thread reading this display would wait for
    // it forever. No Notify follows, since the list is being destroyed.
    if ((fds[1].revents & POLLIN) != 0) {
      wl_display_cancel_read(display_);
      return;
    }
    bool failed = false;
    if ((fds[0].revents & POLLIN) != 0) {
      // Only moves events from the socket to the queue; the handlers run below, in
      // dispatch_pending, once the lock is held.
      failed = wl_display_read_events(display_) < 0;
    } else {
      wl_display_cancel_read(display_);
      // A hangup counts only when there is nothing to read, so what KWin sent before closing is
      // still taken in.
      failed = (fds[0].revents & (POLLHUP | POLLERR)) != 0;
    }
    std::lock_guard<std::mutex> guard(mutex_);
    if (failed) lost_ = true;
    if (!LostLocked()) wl_display_dispatch_pending(display_);
    LostLocked();
  }
  Notify();
}

// notifyMutex_ is held while a callback runs, so once this returns the old callback is neither
// running nor called again. The callback itself must therefore not call SetOnChange, nor Sync or
// CatchUp, which can end in Notify.
void PlasmaWindowList::SetOnChange(std::function<void()> onChange) {
  std::lock_guard<std::mutex> guard(notifyMutex_);
  onChange_ = std::move(onChange);
}

void PlasmaWindowList::Notify() {
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    // Taking and clearing the flag in one step under the lock gives each change to one thread
    // only. Three title events in one dispatch make one call.
    changed = std::exchange(changed_, false);
  }
  if (!changed) return;
  // mutex_ is free again here, so the callback may call Snapshot or Find.
  std::lock_guard<std::mutex> guard(notifyMutex_);
  if (onChange_) onChange_();
}

// Needs mutex_. The loss is final, and the list is emptied only once, as entries_ stays empty
// afterwards. Pointers from FindEntry are dead once this returns true.
bool PlasmaWindowList::LostLocked() {
  if (!lost_ && wl_display_get_error(display_) != 0) lost_ = true;
  if (lost_ && !entries_.empty()) {
    // KWin has gone, and every window with it.
    for (auto& entry : entries_) org_kde_plasma_window_destroy(entry->handle);
    entries_.clear();
    changed_ = true;
  }
  return lost_;
}

// EAGAIN means that the socket is full: the rest stays buffered for a later flush, so it counts as
// success.
bool PlasmaWindowList::Flush() { return wl_display_flush(display_) >= 0 || errno == EAGAIN; }

// Holds mutex_ for the whole round trip, so other queries wait for KWin's answer too. Handlers,
// and the callback if something changed, run on the calling thread.
bool PlasmaWindowList::Sync() {
  bool alive = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!LostLocked() && wl_display_roundtrip(display_) < 0) lost_ = true;
    alive = !LostLocked();
  }
  Notify();
  return alive;
}

bool PlasmaWindowList::CatchUp() {
  bool alive = false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    if (!LostLocked()) {
      // What has arrived and what waits in the socket, read without blocking; the reader
      // thread, if it is reading too, takes its share the same way.
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) break;
      }
      pollfd readable{wl_display_get_fd(display_), POLLIN, 0};
      // A zero timeout only asks whether data is there; if not, the prepared read is given back
      // below.
      if (::poll(&readable, 1, 0) > 0 && (readable.revents & POLLIN) != 0) {
        if (wl_display_read_events(display_) < 0) lost_ = true;
      } else {
        wl_display_cancel_read(display_);
      }
      if (!LostLocked()) wl_display_dispatch_pending(display_);
    }
    alive = !LostLocked();
  }
  Notify();
  return alive;
}

// Only looks at the error and leaves emptying the list to the next LostLocked, as this method is
// const.
bool PlasmaWindowList::Connected() const {
  std::lock_guard<std::mutex> guard(mutex_);
  return !lost_ && wl_display_get_error(display_) == 0;
}

std::vector<KWinWindow> PlasmaWindowList::Snapshot() const {
  std::lock_guard<std::mutex> guard(mutex_);
  std::vector<KWinWindow> windows;
  windows.reserve(entries_.size());
  for (const auto& entry : entries_) {
    if (entry->initialized) windows.push_back(entry->window);
  }
  return windows;
}

// Needs mutex_, and the pointer holds only as long as the lock is kept. Windows without their
// initial state count as absent.
PlasmaWindowList::Entry* PlasmaWindowList::FindEntry(std::uint32_t id) const {
  for (const auto& entry : entries_) {
    if (entry->initialized && entry->window.id == id) return entry.get();
  }
  return nullptr;
}

std::optional<KWinWindow> PlasmaWindowList::Find(std::uint32_t id) const {
  std::lock_guard<std::mutex> guard(mutex_);
  const Entry* entry = FindEntry(id);
  if (entry == nullptr) return std::nullopt;
  return entry->window;
}

// `flags` names the bits to change and `state` their new values. SetMinimized(5, false) sends
// kMinimized with 0, which unminimizes window 5 and leaves its other states alone. True means the
// request was handed to the connection, not that KWin has acted on it.
bool PlasmaWindowList::SetState(std::uint32_t id, std::uint32_t flags, std::uint32_t state) {
  std::lock_guard<std::mutex> guard(mutex_);
  Entry* entry = FindEntry(id);
  if (entry == nullptr || LostLocked()) return false;
  org_kde_plasma_window_set_state(entry->handle, flags, state);
  return Flush();
}

bool PlasmaWindowList::Activate(std::uint32_t id) { return SetState(id, kActive, kActive); }

bool PlasmaWindowList::SetMinimized(std::uint32_t id, bool minimized) {
  return SetState(id, kMinimized, minimized ? kMinimized : 0);
}

bool PlasmaWindowList::SetMaximized(std::uint32_t id, bool maximized) {
  return SetState(id, kMaximized, maximized ? kMaximized : 0);
}

}  // namespace quarvel::platform::kwin
