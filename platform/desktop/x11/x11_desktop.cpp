/*
 * Answers window list and window state queries from a model kept in memory, and turns switch, show
 * and system commands into X requests. A query takes mutex_, settles the part of the model it
 * needs, then reads it; a command flushes the connection after its requests, since no reply is
 * waited for that would push them out. SwitchToProgram and QueryActiveWindow share switchedTo_ and
 * activeAtSwitch_, by which a window that refuses the focus can still be reported as active.
 */
#include "platform/desktop/x11/x11_desktop.h"

#include <algorithm>
#include <cstring>

#include "platform/desktop/x11/window_commands.h"
#include "platform/pm/messages.h"

namespace quarvel::platform {

namespace {

void FillEntry(const x11::WindowState& state, pm::SWCNTRL& entry) {
  std::memset(&entry, 0, sizeof entry);
  entry.hwnd = state.window;
  entry.uchVisibility = state.skipTaskbar ? pm::SWL_INVISIBLE : pm::SWL_VISIBLE;
  entry.fbJump = state.skipPager ? pm::SWL_NOTJUMPABLE : pm::SWL_JUMPABLE;
  // Copies the whole array whatever the title's length, so state.title must be at least as large
  // as szSwtitle.
  std::memcpy(entry.szSwtitle, state.title, sizeof entry.szSwtitle);
}

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* display, std::string* error) {
  std::unique_ptr<x11::X11Context> context = x11::X11Context::Open(display, error);
  if (context == nullptr) return nullptr;
  // The constructor is private, which rules out make_unique here.
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(context)));
}

// model_ is built from *context_, so context_ must stay declared before it in the class: members
// are initialized in declaration order.
X11Desktop::X11Desktop(std::unique_ptr<x11::X11Context> context)
    : context_(std::move(context)), model_(*context_) {
  single_.reserve(1);
}

void X11Desktop::BeginKeyPress(std::uint32_t time) {
  // Takes no lock, so a key press need not wait for a query in progress. Relaxed order is enough
  // because the time stands alone and announces no other data.
  keyTime_.store(time, std::memory_order_relaxed);
}

int X11Desktop::EventFd() const { return xcb_get_file_descriptor(context_->connection); }

void X11Desktop::Pump() {
  std::lock_guard lock(mutex_);
  model_.Pump();
}

void X11Desktop::Fill() {
  std::lock_guard lock(mutex_);
  model_.Settle(Need::kList);
  model_.Settle(Need::kActive);
}

std::uint64_t X11Desktop::RoundTrips() {
  std::lock_guard lock(mutex_);
  return context_->counter.RoundTrips();
}

unsigned int X11Desktop::LastSequence() {
  std::lock_guard lock(mutex_);
  return context_->counter.LastSequence();
}

// Expects the lock to be held and copies the state out, so the caller keeps no pointer into the
// model. A listed window without a state fails at once, and only an unlisted one costs a separate
// fetch.
bool X11Desktop::StateOf(pm::HWND hwnd, x11::WindowState& state) {
  if (hwnd == 0) return false;
  model_.Settle(Need::kList);
  if (const x11::WindowState* known = model_.Find(hwnd)) {
    state = *known;
    return true;
  }
  if (model_.Listed(hwnd)) return false;  // listed, but gone
  // Not a listed window: ask the server about it alone.
  const xcb_window_t window = hwnd;
  x11::FetchWindowStates(*context_, std::span<const xcb_window_t>(&window, 1), single_);
  if (single_.empty()) return false;
  state = single_.front();
  return true;
}

// Also forgets the window once it no longer counts as in front, and that is final. Say 0x20 was
// switched to while 0x10 was active: as long as 0x10 or no window is active, 0x20 is returned.
// Once 0x30 is seen active, switchedTo_ is cleared, and 0x10 becoming active again does not bring
// 0x20 back.
xcb_window_t X11Desktop::SwitchedToWithoutFocus(xcb_window_t active) {
  if (switchedTo_ == XCB_NONE) return XCB_NONE;
  const x11::WindowState* state = model_.Find(switchedTo_);
  const bool stillInFront = (active == activeAtSwitch_ || active == XCB_NONE) &&
                            state != nullptr && !state->Minimized(context_->hiddenSupported) &&
                            state->mapped;
  if (!stillInFront) switchedTo_ = XCB_NONE;
  return switchedTo_;
}

pm::HWND X11Desktop::QueryActiveWindow() {
  std::lock_guard lock(mutex_);
  model_.Settle(Need::kActive);
  const xcb_window_t active = model_.Root().active;
  const xcb_window_t inFront = SwitchedToWithoutFocus(active);
  return inFront != XCB_NONE ? inFront : active;
}

pm::HSWITCH X11Desktop::QuerySwitchHandle(pm::HWND hwnd) {
  if (hwnd == 0) return 0;
  std::lock_guard lock(mutex_);
  model_.Settle(Need::kList);
  // Asks only whether the window is listed, not whether its state is known, so QuerySwitchEntry
  // can still fail for a handle returned here.
  return model_.Listed(hwnd) ? hwnd : 0;
}

bool X11Desktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  if (entry == nullptr || hswitch == 0) return false;
  std::lock_guard lock(mutex_);
  model_.Settle(Need::kList);
  const x11::WindowState* state = model_.Find(hswitch);
  if (state == nullptr) return false;
  FillEntry(*state, *entry);
  return true;
}

// A null block asks for the count alone. Windows may come or go before the next call, so a caller
// that sizes its buffer by that count must still go by the number returned with the entries.
pm::ULONG X11Desktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  std::lock_guard lock(mutex_);
  model_.Settle(Need::kList);
  // The listed windows whose state is known, in list order (a window that vanished while
  // it was fetched is left out).
  const std::vector<xcb_window_t>& clients = model_.Root().clients;
  if (block == nullptr) {
    const auto known = std::count_if(clients.begin(), clients.end(),
                                     [&](xcb_window_t w) { return model_.Find(w) != nullptr; });
    return static_cast<pm::ULONG>(known);
  }
  if (bufferBytes < pm::SwitchBlockBytes(0)) return 0;
  // The division rounds down, so a partly fitting entry is not written: 4 bytes plus two and a
  // half entries give room for 2.
  const pm::ULONG room =
      std::min((bufferBytes - 4) / pm::ULONG{sizeof(pm::SWENTRY)}, pm::kMaxSwitchEntries);
  pm::ULONG copied = 0;
  // i and copied advance separately, so a skipped window leaves no gap. With clients A, B, C and
  // no state for B, A goes to entry 0, C to entry 1, and the count is 2.
  for (std::size_t i = 0; i < clients.size() && copied < room; ++i) {
    const x11::WindowState* state = model_.Find(clients[i]);
    if (state == nullptr) continue;
    pm::SWENTRY& out = block->aswentry[copied++];
    out.hswitch = state->window;
    FillEntry(*state, out.swctl);
  }
  block->cswentry = copied;
  return copied;
}

// Unlike QuerySwitchList, this has no limit on the number of entries. Clearing the caller's vector
// keeps its capacity for repeated reads.
void X11Desktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  std::lock_guard lock(mutex_);
  model_.Settle(Need::kList);
  entries.clear();
  for (const xcb_window_t client : model_.Root().clients) {
    const x11::WindowState* state = model_.Find(client);
    if (state == nullptr) continue;  // vanished while it was fetched
    pm::SWENTRY& out = entries.emplace_back();
    out.hswitch = state->window;
    FillEntry(*state, out.swctl);
  }
}

bool X11Desktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  if (swp == nullptr) return false;
  // Zeroed before the lookup, so a failed query leaves zeros behind. On success only fl and hwnd
  // are filled in; position and size stay zero.
  std::memset(swp, 0, sizeof *swp);
  std::lock_guard lock(mutex_);
  x11::WindowState state;
  if (!StateOf(hwnd, state)) return false;
  swp->fl = state.Flags(context_->hiddenSupported);
  swp->hwnd = hwnd;
  return true;
}

// The position, size and order arguments are ignored. True means that the window was found, even
// if nothing had to be sent.
bool X11Desktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                              pm::ULONG fl) {
  std::lock_guard lock(mutex_);
  x11::WindowState state;
  if (!StateOf(hwnd, state)) return false;
  // Only showing is asked for. A minimized window is shown by the switch that follows;
  // a window that is neither mapped nor iconic is mapped here.
  if ((fl & pm::SWP_SHOW) != 0 && (state.Flags(context_->hiddenSupported) & pm::SWP_HIDE) != 0) {
    x11::RequestMap(*context_, state.window);
    xcb_flush(context_->connection);
  }
  return true;
}

// True means that the command was accepted, not that the window has changed. Minimize and maximize
// are sent without looking the window up first; restore needs its state and fails without it.
bool X11Desktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM) {
  if (msg != pm::WM_SYSCOMMAND || hwnd == 0) return false;
  std::lock_guard lock(mutex_);
  switch (mp1) {
    case pm::SC_MINIMIZE: x11::RequestMinimize(*context_, hwnd); break;
    case pm::SC_MAXIMIZE: x11::RequestMaximized(*context_, hwnd, true); break;
    case pm::SC_RESTORE: {
      x11::WindowState state;
      if (!StateOf(hwnd, state)) return false;
      x11::RequestMaximized(*context_, hwnd, false);
      // Dropping the maximized state does not bring back a minimized window, so that one is mapped
      // as well.
      if (state.Minimized(context_->hiddenSupported)) x11::RequestMap(*context_, hwnd);
      break;
    }
    // Hiding another program's window has no counterpart that the program would undo:
    // a minimized window is already out of the way.
    case pm::SC_HIDE: return true;
    default: return false;
  }
  xcb_flush(context_->connection);
  return true;
}

bool X11Desktop::SwitchToProgram(pm::HSWITCH hswitch) {
  std::lock_guard lock(mutex_);
  x11::WindowState state;
  if (!StateOf(hswitch, state)) return false;
  // The active window and desktop as last reported: a change still on its way is at most
  // a moment old, and waiting for it would hold up every switch that follows a switch.
  const x11::RootState& root = model_.Root();
  x11::RequestActivate(*context_, state, root.currentDesktop, root.active,
                       keyTime_.load(std::memory_order_relaxed));
  xcb_flush(context_->connection);
  // A switch to a window that accepts the focus clears the earlier exception, so QueryActiveWindow
  // goes by the server's active window again.
  switchedTo_ = state.acceptsFocus ? XCB_NONE : state.window;
  activeAtSwitch_ = root.active;
  return true;
}

}  // namespace quarvel::platform
