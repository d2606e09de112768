// What a decision reads of the desktop, for one key press or one consumed-key query.
//
// The switch list (the whole of it, however long) and the active window are read at most
// once, on first use, so a query over every key reads them once, and a key that needs no
// window reads nothing. Window states are asked of the desktop as a search needs them.
// Nothing here acts on a window: the view only queries.
//
// The list's buffer keeps its capacity from one use to the next, so a view that is kept
// (the engine keeps one, under the engine lock) allocates only when the list has grown.
#pragma once

#include <cstddef>
#include <vector>

#include "hook/engine/definition_set.h"
#include "hook/engine/title_matcher.h"
#include "platform/desktop/desktop.h"
#include "platform/pm/records.h"

namespace quarvel::engine {

// The active window as the cycle check and the ring's position search read it.
struct ActiveWindow {
  pm::HSWITCH handle = 0;  // 0 when the active window has no switch entry
  pm::SWCNTRL entry{};     // all zero when it has none
  char title[kNameBytes]{};  // the entry's title, upper-cased, zero-filled
};

class DesktopView {
 public:
  DesktopView();  // room for 256 entries to begin with

  // Starts a new press or query over `desktop`: nothing read before is used again.
  void Begin(platform::Desktop& desktop);

  // The number of entries in the whole switch list.
  std::size_t Count();
  // Entry i (below Count()). Its title is tested with EntryMatches.
  const pm::SWENTRY& Entry(std::size_t i) const { return list_[i]; }
  // Whether entry i's title matches. Each title is upper-cased in place the first time a
  // search of this press or query looks at it, and searches go through the list in order.
  bool EntryMatches(std::size_t i, const TitleMatcher& matcher) {
    while (upper_ < i) UpperTitleField(list_[upper_++].swctl.szSwtitle);
    if (i < upper_) return matcher.Matches(list_[i].swctl.szSwtitle);
    ++upper_;
    return matcher.UpperAndMatch(list_[i].swctl.szSwtitle);
  }

  const ActiveWindow& Active();
  // The SWP_* state bits of a window; 0 for a window that no longer exists.
  pm::ULONG StateOf(pm::HWND hwnd);
  bool CanMaximize() const { return desktop_->CanMaximize(); }

 private:
  platform::Desktop* desktop_ = nullptr;
  std::vector<pm::SWENTRY> list_;
  std::size_t upper_ = 0;  // entries before it are upper-cased
  ActiveWindow active_;
  bool haveList_ = false;
  bool haveActive_ = false;
};

// The view the engine keeps for its presses and queries. Use it with the engine lock held.
DesktopView& EngineView();

}  // namespace quarvel::engine
