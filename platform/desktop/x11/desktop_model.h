// The desktop as the server last reported it: the client list in its order, the active
// window, the current desktop, and the title and state of every listed window, kept up to
// date from the events the server sends, with no request per query.
//
// The root and every listed window are watched (PropertyNotify; StructureNotify on the
// windows). An event about a property we keep marks what it touches; the next Pump asks
// for everything marked in one pipelined batch, and takes the answers in once they have
// arrived, without waiting: a last request in each batch (GetInputFocus) tells whether its
// reply, and so every reply before it, is here. A query therefore waits only when
// something it needs changed a moment ago and its answer is still on the way, and then
// for at most that batch.
//
// Without an EWMH window manager the clients are the root's top-level windows (see
// top_level_clients.h), searched again, with a few round trips, when a top-level window
// appears, goes, is mapped or unmapped; the active window is the client with the focus,
// followed through FocusIn and FocusOut.
//
// Not thread-safe: the owner serialises every call (X11Desktop holds its lock).
#pragma once

#include <xcb/xcb.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_map>
#include <vector>

#include "platform/desktop/x11/top_level_clients.h"
#include "platform/desktop/x11/window_snapshot.h"
#include "platform/desktop/x11/x11_context.h"

namespace quarvel::platform::x11 {

class DesktopModel {
 public:
  explicit DesktopModel(X11Context& context);

  // Applies the events that have arrived, takes in the answers that have arrived, and
  // asks for whatever changed. Waits for the server only to look at a window manager
  // that started or ended, or to search the top-level windows again without one.
  void Pump();

  // What a query needs to be current before it is answered.
  enum class Need {
    kList,    // the client list and the state of every listed window
    kActive,  // the active window
  };
  // Pump, then waits for answers in flight until `need` is met (a few batches at most,
  // so that a desktop that never stops changing still gets an answer).
  void Settle(Need need);

  const RootState& Root() const { return root_; }
  // The state of a listed window, or null when it is not listed, is gone, or has not
  // been fetched yet.
  const WindowState* Find(xcb_window_t window) const;
  bool Listed(xcb_window_t window) const { return entries_.contains(window); }

 private:
  struct Entry {
    WindowState state;
    bool known = false;  // `state` holds a fetched state
    bool dirty = true;   // changed since its last fetch was sent
    int inFlight = 0;    // fetches sent, not yet taken in
    std::uint64_t seen = 0;  // the list generation that last named it
    std::uint64_t id = 0;    // tells a window listed anew from its earlier listing
    bool Unsettled() const { return dirty || inFlight > 0; }
  };
  struct Batch {
    RootRequests rootRequests{};
    std::vector<xcb_window_t> windows;
    std::vector<std::uint64_t> ids;  // the entries the fetches were sent for
    std::vector<WindowRequests> requests;
    xcb_get_input_focus_cookie_t sentinel{};
    bool arrived = false;  // its replies are here (waited for)
  };

  void ApplyEvents();
  void Apply(const xcb_generic_event_t& event);
  void ApplyFocus(xcb_window_t window, std::uint8_t detail, std::uint8_t mode, bool in);
  void MarkDirty(xcb_window_t window);
  void ManagerChecked();
  void TakeArrived();
  void TakeIn(Batch& batch);
  void SetClients(std::vector<xcb_window_t>& clients);
  void Forget(std::unordered_map<xcb_window_t, Entry>::iterator it);
  void SearchTopLevel();
  void SendMarked();
  bool Met(Need need) const;
  // Keeps `unsettled_` in step with an entry's change.
  template <typename Change>
  void Update(Entry& entry, Change change);

  X11Context& context_;
  TopLevelClients topLevel_;
  RootState root_;
  std::unordered_map<xcb_window_t, Entry> entries_;
  std::vector<xcb_window_t> marked_;  // windows marked dirty since the last send
  std::deque<Batch> batches_;         // in flight, oldest first
  std::size_t unsettled_ = 0;
  std::uint64_t generation_ = 0;
  std::uint64_t nextId_ = 0;
  // The root's properties: the client list, and the active window with the current desktop.
  bool listDirty_ = true;
  int listInFlight_ = 0;
  bool activeDirty_ = true;
  int activeInFlight_ = 0;
  bool topLevelDirty_ = true;
};

}  // namespace quarvel::platform::x11
