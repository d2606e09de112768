/*
 * Answers the desktop calls from the compositor's toplevel list, using a window's number as both
 * handles. Calls about one window look it up in the live list, while the switch list is served
 * from `snapshot_`, so a count query has to come before the contents query that relies on it.
 */
#include "platform/desktop/wlr/wlr_desktop.h"

#include <algorithm>

#include "platform/desktop/listed_windows.h"
#include "platform/desktop/x11/window_title.h"
#include "platform/pm/messages.h"

namespace quarvel::platform::wlr {

pm::SWCNTRL MakeSwitchEntry(const Toplevel& window) {
  // Zeroed first, so fields not set below read as 0.
  pm::SWCNTRL entry{};
  entry.hwnd = window.id;
  entry.uchVisibility = pm::SWL_VISIBLE;
  entry.fbJump = pm::SWL_JUMPABLE;
  // Wayland titles are UTF-8 by definition.
  x11::CopyTitle(window.title, x11::TitleEncoding::Utf8, entry.szSwtitle, sizeof entry.szSwtitle);
  return entry;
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
  // No window is activated; numbers start at 1, so 0 can't be mistaken for one.
  return 0;
}

pm::HSWITCH WlrDesktop::QuerySwitchHandle(pm::HWND hwnd) {
  if (hwnd == 0) return 0;
  return list_->Find(hwnd).has_value() ? hwnd : 0;
}

// On failure `entry` is left untouched.
bool WlrDesktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  if (entry == nullptr || hswitch == 0) return false;
  const std::optional<Toplevel> window = list_->Find(hswitch);
  if (!window) return false;
  *entry = MakeSwitchEntry(*window);
  return true;
}

pm::ULONG WlrDesktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  // A null block asks for the count. Only the number returned is capped; the snapshot stays whole.
  if (block == nullptr) {
    list_->Dispatch();
    snapshot_ = list_->Snapshot();
    return static_cast<pm::ULONG>(std::min<std::size_t>(snapshot_.size(), pm::kMaxSwitchEntries));
  }
  // No events are read here: a window opening or closing since the count must not change what the
  // caller sized its buffer for.
  return CopySwitchBlock(snapshot_, MakeSwitchEntry, block, bufferBytes);
}

// Count and contents in one call; it also replaces the snapshot that a later contents query
// answers from.
void WlrDesktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  list_->Dispatch();
  snapshot_ = list_->Snapshot();
  FillSwitchEntries(snapshot_, MakeSwitchEntry, entries);
}

bool WlrDesktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  return FillWindowPos(hwnd, list_->Find(hwnd), swp);
}

// Position, size, order and flags are ignored; the result only tells whether the window is still
// listed.
bool WlrDesktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                              pm::ULONG) {
  // Every listed window is mapped; a minimized one is shown by the switch that follows.
  return list_->Find(hwnd).has_value();
}

bool WlrDesktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM) {
  return PostSystemCommand(*list_, hwnd, msg, mp1);
}

bool WlrDesktop::SwitchToProgram(pm::HSWITCH hswitch) { return ActivateListed(*list_, hswitch); }

}  // namespace quarvel::platform::wlr
