/*
 * Caches desktop queries behind two flags that Begin clears. Begin must come first, since desktop_
 * is null until then. Count must run before Entry or EntryMatches, which index list_ without
 * filling it.
 */
#include "hook/engine/desktop_view.h"

#include "hook/engine/names.h"

namespace quarvel::engine {

namespace {

// Made when the library loads, so that its first use does not allocate on a key press.
DesktopView engineView;

}  // namespace

DesktopView& EngineView() { return engineView; }

DesktopView::DesktopView() { list_.reserve(pm::kMaxSwitchEntries); }

void DesktopView::Begin(platform::Desktop& desktop) {
  desktop_ = &desktop;
  haveList_ = false;
  haveActive_ = false;
}

std::size_t DesktopView::Count() {
  if (!haveList_) {
    desktop_->ReadSwitchList(list_);
    // The entries just read are in their original case, so upper-casing starts again at entry 0.
    upper_ = 0;
    haveList_ = true;
  }
  return list_.size();
}

const ActiveWindow& DesktopView::Active() {
  if (!haveActive_) {
    active_.handle = desktop_->QuerySwitchHandle(desktop_->QueryActiveWindow());
    if (active_.handle == 0 || !desktop_->QuerySwitchEntry(active_.handle, &active_.entry)) {
      // Drops the entry that an earlier press left in active_.
      active_.entry = {};
    }
    CopyTitleField(active_.title, kNameBytes, active_.entry.szSwtitle, pm::kSwitchTitleBytes);
    UpperName(active_.title);
    haveActive_ = true;
  }
  return active_;
}

pm::ULONG DesktopView::StateOf(pm::HWND hwnd) {
  pm::SWP swp{};
  desktop_->QueryWindowPos(hwnd, &swp);
  return swp.fl;
}

}  // namespace quarvel::engine
