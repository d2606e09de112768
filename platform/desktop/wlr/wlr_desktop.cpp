#include "platform/desktop/wlr/wlr_desktop.h"

#include <algorithm>
#include <cstring>

#include "platform/desktop/x11/window_title.h"
#include "platform/pm/messages.h"

namespace quarvel::platform::wlr {

pm::SWCNTRL MakeSwitchEntry(const Toplevel& window) {
  pm::SWCNTRL entry{};
  entry.hwnd = window.id;
  entry.uchVisibility = pm::SWL_VISIBLE;
  entry.fbJump = pm::SWL_JUMPABLE;
  // Wayland titles are UTF-8 by definition.
  x11::CopyTitle(window.title, x11::TitleEncoding::Utf8, entry.szSwtitle, sizeof entry.szSwtitle);
  return entry;
}

pm::ULONG StateFlags(bool minimized, bool maximized) {
  if (minimized) return pm::SWP_MINIMIZE;
  if (maximized) return pm::SWP_MAXIMIZE;
  return pm::SWP_RESTORE;
}

WlrDesktop::WlrDesktop(std::unique_ptr<ToplevelList> list) : list_(std::move(list)) {
  snapshot_.reserve(pm::kMaxSwitchEntries);
}

std::unique_ptr<WlrDesktop> WlrDesktop::Open(std::string* error) {
  std::unique_ptr<ToplevelList> list = ToplevelList::Open(nullptr, error);
  if (list == nullptr) return nullptr;
  return std::make_unique<WlrDesktop>(std::move(list));
}

pm::HWND WlrDesktop::QueryActiveWindow() {
  list_->Dispatch();
  for (const Toplevel& window : list_->Snapshot()) {
    if (window.activated) return window.id;
  }
  return 0;
}

pm::HSWITCH WlrDesktop::QuerySwitchHandle(pm::HWND hwnd) {
  if (hwnd == 0) return 0;
  return list_->Find(hwnd).has_value() ? hwnd : 0;
}

bool WlrDesktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  if (entry == nullptr || hswitch == 0) return false;
  const std::optional<Toplevel> window = list_->Find(hswitch);
  if (!window) return false;
  *entry = MakeSwitchEntry(*window);
  return true;
}

pm::ULONG WlrDesktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  if (block == nullptr) {
    list_->Dispatch();
    snapshot_ = list_->Snapshot();
    return static_cast<pm::ULONG>(std::min<std::size_t>(snapshot_.size(), pm::kMaxSwitchEntries));
  }
  if (bufferBytes < pm::SwitchBlockBytes(0)) return 0;
  const pm::ULONG room =
      std::min((bufferBytes - 4) / pm::ULONG{sizeof(pm::SWENTRY)}, pm::kMaxSwitchEntries);
  pm::ULONG copied = 0;
  for (const Toplevel& window : snapshot_) {
    if (copied == room) break;
    pm::SWENTRY& out = block->aswentry[copied++];
    out.hswitch = window.id;
    out.swctl = MakeSwitchEntry(window);
  }
  block->cswentry = copied;
  return copied;
}

void WlrDesktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  list_->Dispatch();
  snapshot_ = list_->Snapshot();
  entries.clear();
  for (const Toplevel& window : snapshot_) entries.push_back({window.id, MakeSwitchEntry(window)});
}

bool WlrDesktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  if (swp == nullptr) return false;
  std::memset(swp, 0, sizeof *swp);
  const std::optional<Toplevel> window = list_->Find(hwnd);
  if (!window) return false;
  swp->hwnd = hwnd;
  swp->fl = StateFlags(window->minimized, window->maximized);
  return true;
}

bool WlrDesktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                              pm::ULONG) {
  // Every listed window is mapped; a minimized one is shown by the switch that follows.
  return list_->Find(hwnd).has_value();
}

bool WlrDesktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM) {
  if (msg != pm::WM_SYSCOMMAND) return false;
  const std::optional<Toplevel> window = list_->Find(hwnd);
  if (!window) return false;
  switch (mp1) {
    case pm::SC_MINIMIZE: return list_->SetMinimized(hwnd, true);
    case pm::SC_MAXIMIZE: return list_->SetMaximized(hwnd, true);
    case pm::SC_RESTORE:
      if (window->minimized) list_->SetMinimized(hwnd, false);
      return list_->SetMaximized(hwnd, false);
    // Hiding another program's window has no counterpart here: a minimized window is
    // already out of the way.
    case pm::SC_HIDE: return true;
    default: return false;
  }
}

bool WlrDesktop::SwitchToProgram(pm::HSWITCH hswitch) {
  const std::optional<Toplevel> window = list_->Find(hswitch);
  if (!window) return false;
  if (window->minimized) list_->SetMinimized(hswitch, false);
  return list_->Activate(hswitch);
}

}  // namespace quarvel::platform::wlr
