// The compositor's list of top-level windows, over zwlr_foreign_toplevel_manager_v1.
//
// Each window gets a number of its own when the compositor announces it (1, 2, ...; never
// reused), and keeps it until it closes. Titles and states are double-buffered by the
// protocol: a change is taken when its `done` event arrives. The list runs from the
// oldest window to the newest, and the numbers grow the same way.
//
// The connection is this object's own. Every call may come from any thread; one lock
// guards the connection and the table. Events are read by Dispatch() (non-blocking) and
// by Sync() (one round trip, so that every change made before the call is seen).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwlr_foreign_toplevel_manager_v1;
struct zwlr_foreign_toplevel_handle_v1;

namespace quarvel::platform::wlr {

struct Toplevel {
  std::uint32_t id = 0;
  std::string title;
  std::string appId;
  bool activated = false;
  bool minimized = false;
  bool maximized = false;
  bool fullscreen = false;
};

class ToplevelList {
 public:
  // Connects to `display` (null: $WAYLAND_DISPLAY) and reads the current list. Null, with
  // `error` set, when there is no compositor or it lacks the protocol.
  static std::unique_ptr<ToplevelList> Open(const char* display, std::string* error);
  ~ToplevelList();

  ToplevelList(const ToplevelList&) = delete;
  ToplevelList& operator=(const ToplevelList&) = delete;

  // Called, with the list's lock held, whenever a window appears, closes or takes a
  // change; it must not call back into the list. Set before events flow.
  void SetOnChange(std::function<void()> onChange);

  // Reads and handles what has arrived, without waiting. False once the connection is lost.
  bool Dispatch();
  // One round trip. False once the connection is lost.
  bool Sync();
  // The connection's file descriptor, readable when events wait for Dispatch().
  int Fd() const;
  bool Connected() const;

  std::vector<Toplevel> Snapshot() const;
  std::optional<Toplevel> Find(std::uint32_t id) const;

  // Requests; false when the window is gone. The compositor decides what it honours.
  bool Activate(std::uint32_t id);
  bool SetMinimized(std::uint32_t id, bool minimized);
  bool SetMaximized(std::uint32_t id, bool maximized);

  // The protocol version the compositor granted.
  std::uint32_t Version() const { return version_; }

 private:
  struct Entry;
  ToplevelList() = default;

  // Listener callbacks, with the lock held by whoever is dispatching.
  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name,
                       const char* interface, std::uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  static void OnToplevel(void* data, zwlr_foreign_toplevel_manager_v1* manager,
                         zwlr_foreign_toplevel_handle_v1* handle);
  static void OnFinished(void* data, zwlr_foreign_toplevel_manager_v1* manager);
  friend struct HandleListener;

  Entry* FindEntry(std::uint32_t id) const;
  // Sends a request without arguments about window `id`; false when it has gone.
  bool Request(std::uint32_t id, void (*request)(zwlr_foreign_toplevel_handle_v1*));
  void Changed();
  bool Flush();
  bool LostLocked();

  mutable std::mutex mutex_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  zwlr_foreign_toplevel_manager_v1* manager_ = nullptr;
  std::uint32_t version_ = 0;
  std::vector<std::unique_ptr<Entry>> entries_;
  std::uint32_t nextId_ = 1;
  bool lost_ = false;
  std::function<void()> onChange_;
};

}  // namespace quarvel::platform::wlr
