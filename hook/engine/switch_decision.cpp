/*
 * Searches the switch list for the one window a name leads to and returns it with the message to
 * post. The name is first folded into a private copy, then list entries are tested in order
 * against it, the cycle rule and the skip options. The caller's effects only gain a note that the
 * active window was read.
 */
#include "hook/engine/switch_decision.h"

#include <algorithm>
#include <cstring>

#include "hook/engine/names.h"
#include "hook/engine/title_matcher.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

constexpr pm::ULONG kMinimizedOrHidden = pm::SWP_MINIMIZE | pm::SWP_HIDE;

bool Bypassed(const pm::SWCNTRL& entry) {
  return entry.uchVisibility == pm::SWL_INVISIBLE || entry.fbJump == pm::SWL_NOTJUMPABLE;
}

}  // namespace

FoldedName::FoldedName(const char* name, std::size_t nameLength)
    : length(std::min(nameLength, kNameBytes - 1)) {
  std::memcpy(text, name, length);
  // The zero fill must come before UpperName, which runs until it meets a NUL.
  std::memset(text + length, 0, kNameBytes - length);
  UpperName(text);
}

SwitchTarget ChooseSwitchTarget(const FoldedName& name, pm::ULONG message, pm::ULONG command,
                                bool skipMinimized, bool exact, const DefinitionSet& defs,
                                DesktopView& view, NameEffects& effects) {
  bool activeMatches = false;
  pm::HSWITCH activeHandle = 0;
  if (defs.loopflag != 0) {
    const ActiveWindow& active = view.Active();
    effects.cycleActiveRead = true;
    activeHandle = active.handle;
    activeMatches = NameMatches(active.title, name.text, exact);
  }

  const std::size_t count = view.Count();
  const TitleMatcher matcher(name.text, name.length, exact);
  const bool skipHidden = defs.skiphide != 0;
  long firstMatch = -1;
  long activeIndex = -1;
  const pm::SWENTRY* chosen = nullptr;
  for (std::size_t i = 0; i < count && chosen == nullptr; ++i) {
    if (!view.EntryMatches(i, matcher)) continue;
    const pm::SWENTRY& entry = view.Entry(i);
    // In cycle mode a match qualifies only after the active entry has been passed. With matches at
    // 2, 5 and 7 and the active window at 5, entry 2 is kept as firstMatch, 5 sets activeIndex and
    // 7 is chosen. With the active window at 7 the loop ends empty and the wrap takes 2.
    if (activeMatches) {
      bool candidate = true;
      if (firstMatch < 0) {
        firstMatch = static_cast<long>(i);
        candidate = false;
      }
      if (entry.hswitch == activeHandle) {
        activeIndex = static_cast<long>(i);
        candidate = false;
      } else if (activeIndex < 0) {
        candidate = false;  // the active entry has not been passed yet
      }
      if (!candidate) continue;
    }
    // The skip tests follow the cycle bookkeeping, so an invisible entry can still be firstMatch
    // or mark the active position.
    if (skipHidden && Bypassed(entry.swctl)) continue;
    if (skipMinimized && (view.StateOf(entry.swctl.hwnd) & kMinimizedOrHidden) != 0) continue;
    chosen = &entry;
  }

  // Cycle mode wraps around to the first match, whatever its state.
  if (chosen == nullptr && firstMatch >= 0) chosen = &view.Entry(static_cast<std::size_t>(firstMatch));
  if (chosen == nullptr) return {};

  // Nothing can be maximized here: the switch alone is what the slot asks for.
  if (message == pm::WM_SYSCOMMAND && command == pm::SC_MAXIMIZE && !view.CanMaximize()) {
    // The command stays in the target, but with WM_NULL it is not posted.
    message = pm::WM_NULL;
  }
  return {true, chosen->swctl.hwnd, chosen->hswitch, message, command};
}

}  // namespace quarvel::engine
