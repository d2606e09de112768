#include "platform/desktop/x11/x11_desktop.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/desktop/x11/window_commands.h"
#include "platform/pm/messages.h"

namespace quarvel::platform {

namespace {

// How long fetched data may answer the queries of one operation: long enough for a
// search over 256 windows, short enough that a later call never sees old states.
constexpr auto kSnapshotLifetime = std::chrono::milliseconds(250);

}  // namespace

std::unique_ptr<X11Desktop> X11Desktop::Open(const char* display, std::string* error) {
  std::unique_ptr<x11::X11Context> context = x11::X11Context::Open(display, error);
  if (context == nullptr) return nullptr;
  return std::unique_ptr<X11Desktop>(new X11Desktop(std::move(context)));
}

X11Desktop::X11Desktop(std::unique_ptr<x11::X11Context> context)
    : context_(std::move(context)), cache_(*context_) {
  root_.clients.reserve(pm::kMaxSwitchEntries);
  single_.reserve(1);
}

void X11Desktop::BeginKeyPress(std::uint32_t time) {
  keyTime_.store(time, std::memory_order_relaxed);
  press_.fetch_add(1, std::memory_order_relaxed);
}

bool X11Desktop::Fresh(Clock::time_point when, std::uint64_t press) const {
  return press == press_.load(std::memory_order_relaxed) && Clock::now() - when < kSnapshotLifetime;
}

void X11Desktop::Refresh() {
  // Every client's state, not only the first 256: the whole-list read searches them all.
  cache_.Update(root_, SIZE_MAX);
  haveRoot_ = true;
  rootTime_ = Clock::now();
  rootPress_ = press_.load(std::memory_order_relaxed);
}

const x11::RootState& X11Desktop::Root() {
  if (!haveRoot_ || !Fresh(rootTime_, rootPress_)) Refresh();
  return root_;
}

bool X11Desktop::StateOf(pm::HWND hwnd, x11::WindowState& state) {
  if (hwnd == 0) return false;
  Root();  // a fresh snapshot
  cache_.ApplyEvents();  // a change already reported makes the cached state stale
  if (const x11::WindowState* cached = cache_.Find(hwnd)) {
    state = *cached;
    return true;
  }
  // Changed, or not a listed window: ask the server about it alone.
  const xcb_window_t window = hwnd;
  x11::FetchWindowStates(*context_, std::span<const xcb_window_t>(&window, 1), single_);
  if (single_.empty()) return false;
  state = single_.front();
  return true;
}

void X11Desktop::Flush() { xcb_flush(context_->connection); }

xcb_window_t X11Desktop::SwitchedToWithoutFocus(xcb_window_t active) {
  if (switchedTo_ == XCB_NONE) return XCB_NONE;
  x11::WindowState state;
  const bool stillInFront = (active == activeAtSwitch_ || active == XCB_NONE) &&
                            QuerySwitchHandle(switchedTo_) != 0 && StateOf(switchedTo_, state) &&
                            !state.Minimized(context_->hiddenSupported) && state.mapped;
  if (!stillInFront) switchedTo_ = XCB_NONE;
  return switchedTo_;
}

pm::HWND X11Desktop::QueryActiveWindow() {
  Refresh();
  const xcb_window_t inFront = SwitchedToWithoutFocus(root_.active);
  return inFront != XCB_NONE ? inFront : root_.active;
}

pm::HSWITCH X11Desktop::QuerySwitchHandle(pm::HWND hwnd) {
  if (hwnd == 0) return 0;
  const x11::RootState& root = Root();
  const bool listed = std::find(root.clients.begin(), root.clients.end(), hwnd) != root.clients.end();
  return listed ? hwnd : 0;
}

bool X11Desktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  if (entry == nullptr || QuerySwitchHandle(hswitch) == 0) return false;
  x11::WindowState state;
  if (!StateOf(hswitch, state)) return false;
  std::memset(entry, 0, sizeof *entry);
  entry->hwnd = state.window;
  entry->uchVisibility = state.skipTaskbar ? pm::SWL_INVISIBLE : pm::SWL_VISIBLE;
  entry->fbJump = state.skipPager ? pm::SWL_NOTJUMPABLE : pm::SWL_JUMPABLE;
  std::memcpy(entry->szSwtitle, state.title, sizeof entry->szSwtitle);
  return true;
}

namespace {

void FillEntry(const x11::WindowState& state, pm::SWENTRY& out) {
  std::memset(&out, 0, sizeof out);
  out.hswitch = state.window;
  out.swctl.hwnd = state.window;
  out.swctl.uchVisibility = state.skipTaskbar ? pm::SWL_INVISIBLE : pm::SWL_VISIBLE;
  out.swctl.fbJump = state.skipPager ? pm::SWL_NOTJUMPABLE : pm::SWL_JUMPABLE;
  std::memcpy(out.swctl.szSwtitle, state.title, sizeof out.swctl.szSwtitle);
}

}  // namespace

void X11Desktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  Refresh();
  entries.clear();
  for (const xcb_window_t client : root_.clients) {
    const x11::WindowState* state = cache_.Find(client);
    if (state == nullptr) continue;  // vanished while it was fetched
    FillEntry(*state, entries.emplace_back());
  }
}

pm::ULONG X11Desktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  if (block == nullptr) {
    Refresh();
  } else {
    Root();
  }
  // The listed windows whose state is known, in list order (a window that vanished while
  // it was fetched is left out).
  std::size_t listedCount = 0;
  const std::size_t clients = std::min<std::size_t>(root_.clients.size(), pm::kMaxSwitchEntries);
  for (std::size_t i = 0; i < clients; ++i) listedCount += cache_.Find(root_.clients[i]) ? 1 : 0;
  const auto listed = static_cast<pm::ULONG>(listedCount);
  if (block == nullptr) return listed;
  if (bufferBytes < pm::SwitchBlockBytes(0)) return 0;
  const pm::ULONG room =
      std::min((bufferBytes - 4) / pm::ULONG{sizeof(pm::SWENTRY)}, pm::kMaxSwitchEntries);
  pm::ULONG copied = 0;
  for (std::size_t i = 0; i < clients && copied < room; ++i) {
    const x11::WindowState* state = cache_.Find(root_.clients[i]);
    if (state == nullptr) continue;
    FillEntry(*state, block->aswentry[copied++]);
  }
  block->cswentry = copied;
  return copied;
}

bool X11Desktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  if (swp == nullptr) return false;
  std::memset(swp, 0, sizeof *swp);
  x11::WindowState state;
  if (!StateOf(hwnd, state)) return false;
  swp->fl = state.Flags(context_->hiddenSupported);
  swp->hwnd = hwnd;
  return true;
}

bool X11Desktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                              pm::ULONG fl) {
  x11::WindowState state;
  if (!StateOf(hwnd, state)) return false;
  // Only showing is asked for. A minimized window is shown by the switch that follows;
  // a window that is neither mapped nor iconic is mapped here.
  if ((fl & pm::SWP_SHOW) != 0 && (state.Flags(context_->hiddenSupported) & pm::SWP_HIDE) != 0) {
    x11::RequestMap(*context_, state.window);
    Flush();
  }
  return true;
}

bool X11Desktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM) {
  if (msg != pm::WM_SYSCOMMAND || hwnd == 0) return false;
  switch (mp1) {
    case pm::SC_MINIMIZE: x11::RequestMinimize(*context_, hwnd); break;
    case pm::SC_MAXIMIZE: x11::RequestMaximized(*context_, hwnd, true); break;
    case pm::SC_RESTORE: {
      x11::WindowState state;
      if (!StateOf(hwnd, state)) return false;
      x11::RequestMaximized(*context_, hwnd, false);
      if (state.Minimized(context_->hiddenSupported)) x11::RequestMap(*context_, hwnd);
      break;
    }
    // Hiding another program's window has no counterpart that the program would undo:
    // a minimized window is already out of the way.
    case pm::SC_HIDE: return true;
    default: return false;
  }
  Flush();
  return true;
}

bool X11Desktop::SwitchToProgram(pm::HSWITCH hswitch) {
  x11::WindowState state;
  if (!StateOf(hswitch, state)) return false;
  const x11::RootState& root = Root();
  x11::RequestActivate(*context_, state, root.currentDesktop, root.active,
                       keyTime_.load(std::memory_order_relaxed));
  Flush();
  switchedTo_ = state.acceptsFocus ? XCB_NONE : state.window;
  activeAtSwitch_ = root.active;
  return true;
}

}  // namespace quarvel::platform
