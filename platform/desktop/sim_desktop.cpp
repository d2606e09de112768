/*
 * Keeps a desktop in memory: a table of windows, each stored with the switch entry MakeEntry
 * builds for it, and a log of the actions asked for. Queries answer from the table, with a
 * window's handle serving as its switch handle too. Actions are logged before the handle is looked
 * up, so attempts on unknown windows are recorded as well. Only a successful SwitchToProgram
 * changes the active window.
 */
#include "platform/desktop/sim_desktop.h"

#include <algorithm>
#include <cstring>

#include "platform/pm/messages.h"

namespace quarvel::platform {

SimDesktop::SimDesktop() {
  // Reserved up front so that recording an action never allocates on the hook path.
  actions_.reserve(4096);
  windows_.reserve(512);
}

pm::HWND SimDesktop::Add(SimWindow window) {
  if (window.hwnd == 0) window.hwnd = nextHandle_++;
  // Built before `window` is moved from; the handle is returned from the entry for the same
  // reason.
  const pm::SWCNTRL entry = MakeEntry(window);
  windows_.push_back({std::move(window), entry});
  return entry.hwnd;
}

void SimDesktop::Clear() {
  windows_.clear();
  active_ = 0;
  // Numbering restarts, so an old handle may name a new window. The action log and the query count
  // are kept.
  nextHandle_ = 100;
}

// The pointer leads into windows_ and holds only until the table next changes.
const SimDesktop::Listed* SimDesktop::Find(pm::HWND hwnd) const {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [hwnd](const Listed& listed) { return listed.window.hwnd == hwnd; });
  return it == windows_.end() ? nullptr : &*it;
}

pm::SWCNTRL SimDesktop::MakeEntry(const SimWindow& window) {
  pm::SWCNTRL entry{};
  entry.hwnd = window.hwnd;
  entry.uchVisibility = window.invisible ? pm::SWL_INVISIBLE : pm::SWL_VISIBLE;
  entry.fbJump = window.notJumpable ? pm::SWL_NOTJUMPABLE : pm::SWL_JUMPABLE;
  // Cut to leave the last byte of the zeroed title as its terminator.
  const std::size_t length = std::min(window.title.size(), pm::kSwitchTitleBytes - 1);
  std::memcpy(entry.szSwtitle, window.title.data(), length);
  return entry;
}

pm::HWND SimDesktop::QueryActiveWindow() { return active_; }

pm::HSWITCH SimDesktop::QuerySwitchHandle(pm::HWND hwnd) { return Find(hwnd) ? hwnd : 0; }

bool SimDesktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  const Listed* listed = Find(hswitch);
  if (listed == nullptr) return false;
  *entry = listed->entry;
  return true;
}

pm::ULONG SimDesktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  ++listQueries_;
  if (listFails_) return 0;
  const auto total = static_cast<pm::ULONG>(windows_.size());
  // Without a block the full count is returned, uncapped.
  if (block == nullptr) return total;
  if (bufferBytes < pm::SwitchBlockBytes(0)) return 0;
  // The size check above comes first because this unsigned subtraction would wrap below 4 bytes.
  // With 300 windows and ample space, 256 are copied.
  const pm::ULONG room = std::min((bufferBytes - 4) / pm::ULONG{sizeof(pm::SWENTRY)},
                                  pm::kMaxSwitchEntries);
  const pm::ULONG copied = std::min(total, room);
  for (pm::ULONG i = 0; i < copied; ++i) {
    block->aswentry[i].hswitch = windows_[i].entry.hwnd;
    block->aswentry[i].swctl = windows_[i].entry;
  }
  block->cswentry = copied;
  return copied;
}

void SimDesktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  ++listQueries_;
  if (listFails_) {
    entries.clear();
    return;
  }
  entries.resize(windows_.size());  // every field is written below
  for (std::size_t i = 0; i < windows_.size(); ++i) {
    entries[i].hswitch = windows_[i].entry.hwnd;
    entries[i].swctl = windows_[i].entry;
  }
}

bool SimDesktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  // Cleared before the lookup, so an unknown window leaves zeros; `swp` must not be null.
  std::memset(swp, 0, sizeof *swp);
  const Listed* listed = Find(hwnd);
  if (listed == nullptr) return false;
  swp->fl = listed->window.state;
  swp->hwnd = hwnd;
  return true;
}

bool SimDesktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                              pm::ULONG fl) {
  if ((fl & pm::SWP_SHOW) != 0) actions_.push_back({SimAction::Show, hwnd});
  return Find(hwnd) != nullptr;
}

bool SimDesktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  // The message is only recorded: a posted minimize leaves the window's state as it was.
  actions_.push_back({SimAction::Post, hwnd, msg, mp1, mp2});
  return Find(hwnd) != nullptr;
}

bool SimDesktop::SwitchToProgram(pm::HSWITCH hswitch) {
  actions_.push_back({SimAction::Switch, hswitch});
  if (Find(hswitch) == nullptr) return false;
  active_ = hswitch;
  return true;
}

}  // namespace quarvel::platform
