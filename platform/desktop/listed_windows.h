// The parts of a desktop that are the same wherever the windows come as a list of records,
// each with an id that is both its HWND and its HSWITCH and with `minimized` and
// `maximized` flags (the Wayland back ends). `MakeEntry` turns a record into its switch
// entry; a list offers Find(id) → std::optional<record>, Activate(id), SetMinimized(id, bool)
// and SetMaximized(id, bool).
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/pm/messages.h"
#include "platform/pm/records.h"

namespace quarvel::platform {

// SWP_MINIMIZE, SWP_MAXIMIZE or SWP_RESTORE.
inline pm::ULONG WindowStateFlags(bool minimized, bool maximized) {
  if (minimized) return pm::SWP_MINIMIZE;
  if (maximized) return pm::SWP_MAXIMIZE;
  return pm::SWP_RESTORE;
}

// The contents form of QuerySwitchList: as many of `windows` as the caller's block holds,
// and never more than the block's 256 entries. A block too small for its count is refused.
template <typename Window, typename MakeEntry>
pm::ULONG CopySwitchBlock(const std::vector<Window>& windows, const MakeEntry& makeEntry,
                          pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  if (bufferBytes < pm::SwitchBlockBytes(0)) return 0;
  const pm::ULONG room =
      std::min((bufferBytes - 4) / pm::ULONG{sizeof(pm::SWENTRY)}, pm::kMaxSwitchEntries);
  pm::ULONG copied = 0;
  for (const Window& window : windows) {
    if (copied == room) break;
    pm::SWENTRY& out = block->aswentry[copied++];
    out.hswitch = window.id;
    out.swctl = makeEntry(window);
  }
  block->cswentry = copied;
  return copied;
}

// ReadSwitchList: every window, however many.
template <typename Window, typename MakeEntry>
void FillSwitchEntries(const std::vector<Window>& windows, const MakeEntry& makeEntry,
                       std::vector<pm::SWENTRY>& entries) {
  entries.clear();
  for (const Window& window : windows) entries.push_back({window.id, makeEntry(window)});
}

// QueryWindowPos from a record found (or not) for `hwnd`: only the state is known.
template <typename Window>
bool FillWindowPos(pm::HWND hwnd, const std::optional<Window>& window, pm::SWP* swp) {
  if (swp == nullptr) return false;
  std::memset(swp, 0, sizeof *swp);
  if (!window) return false;
  swp->hwnd = hwnd;
  swp->fl = WindowStateFlags(window->minimized, window->maximized);
  return true;
}

// PostMsg's WM_SYSCOMMAND: minimize, maximize and restore through the list's own states.
template <typename List>
bool PostSystemCommand(List& list, pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1) {
  if (msg != pm::WM_SYSCOMMAND) return false;
  const auto window = list.Find(hwnd);
  if (!window) return false;
  switch (mp1) {
    case pm::SC_MINIMIZE: return list.SetMinimized(hwnd, true);
    case pm::SC_MAXIMIZE: return list.SetMaximized(hwnd, true);
    case pm::SC_RESTORE:
      if (window->minimized) list.SetMinimized(hwnd, false);
      return list.SetMaximized(hwnd, false);
    // Hiding another program's window has no counterpart here: a minimized window is
    // already out of the way.
    case pm::SC_HIDE: return true;
    default: return false;
  }
}

// SwitchToProgram: the window unminimized and activated.
template <typename List>
bool ActivateListed(List& list, pm::HSWITCH hswitch) {
  const auto window = list.Find(hswitch);
  if (!window) return false;
  if (window->minimized) list.SetMinimized(hswitch, false);
  return list.Activate(hswitch);
}

}  // namespace quarvel::platform
