#include "hook/engine/toggle_ring.h"

#include <cstring>

#include "hook/engine/engine_state.h"
#include "hook/engine/names.h"
#include "hook/engine/switch_session.h"
#include "hook/engine/title_matcher.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

constexpr int kLastRingEntry = kToggleSlots - 1;

char* RingEntry(int index) { return Engine().definitions.togname[static_cast<std::size_t>(index)].data(); }

bool IsEmpty(const char* name) { return name[0] == '\0'; }

// One try of a ring step, with the ring's own options.
int SwitchToRingEntry(int index, pm::BOOL skipMinimized) {
  const DefinitionSet& defs = Engine().definitions;
  const pm::ULONG message = defs.sessflag[kRingFlagIndex] != 0 ? pm::WM_SYSCOMMAND : pm::WM_NULL;
  return SwitchSession(RingEntry(index), message, pm::SC_MAXIMIZE, skipMinimized,
                       defs.exacflag[kRingFlagIndex]);
}

// Whether a window in state `fl` is left alone by `command`.
bool SkippedBy(pm::ULONG command, pm::ULONG fl) {
  switch (command) {
    case pm::SC_MINIMIZE: return (fl & (pm::SWP_MINIMIZE | pm::SWP_HIDE)) != 0;
    case pm::SC_MAXIMIZE: return (fl & pm::SWP_MAXIMIZE) != 0;
    case pm::SC_RESTORE: return (fl & pm::SWP_RESTORE) != 0;
    default: return false;
  }
}

// Posts the command to one window unless the skip rule spares it; a minimized window is
// hidden as well.
void CommandWindow(pm::HWND hwnd, pm::ULONG command) {
  platform::Desktop& desktop = ActiveDesktop();
  pm::SWP swp{};
  desktop.QueryWindowPos(hwnd, &swp);
  if (SkippedBy(command, swp.fl)) return;
  desktop.PostMsg(hwnd, pm::WM_SYSCOMMAND, command, 0);
  if (command == pm::SC_MINIMIZE) desktop.PostMsg(hwnd, pm::WM_SYSCOMMAND, pm::SC_HIDE, 0);
}

}  // namespace

const char* RingReturnTitle() { return Engine().ringReturnTitle; }

int ToggleRingPosition(pm::BOOL backward) {
  EngineState& engine = Engine();
  QueryActiveTitle(engine.ringActiveEntry, engine.ringActiveTitle, nullptr);

  // Forward, entry 31 is never taken as the current position: the step from it would
  // start at entry 0, which is where a step from outside the ring starts too.
  const int limit = backward != 0 ? kToggleSlots : kToggleSlots - 1;
  for (int i = 0; i < limit; ++i) {
    char* entry = RingEntry(i);
    TrimName(entry);
    if (IsEmpty(entry)) break;
    UpperName(entry);
    if (!NameMatches(engine.ringActiveTitle, entry, false)) continue;

    if (backward == 0) {
      char* next = RingEntry(i + 1);
      TrimName(next);
      return IsEmpty(next) ? 0 : i + 1;
    }
    if (i > 0) return i - 1;
    for (int j = kLastRingEntry; j >= 1; --j) {
      char* candidate = RingEntry(j);
      TrimName(candidate);
      if (!IsEmpty(candidate)) return j;
    }
    return 0;
  }
  CopyTitleField(engine.ringReturnTitle, kNameBytes, engine.ringActiveTitle, kNameBytes);
  return 0;
}

int ToggleRingStep(RingDirection direction) {
  const pm::BOOL skipMinimized = Engine().definitions.skipflag != 0 ? pm::kTrue : pm::kFalse;
  if (direction == RingDirection::Forward) {
    const int start = ToggleRingPosition(pm::kFalse);
    for (int k = start; k <= kLastRingEntry && !IsEmpty(RingEntry(k)); ++k) {
      if (SwitchToRingEntry(k, skipMinimized) == 1) return 1;
    }
    for (int k = 0; k < start && !IsEmpty(RingEntry(k)); ++k) {
      if (SwitchToRingEntry(k, skipMinimized) == 1) return 1;
    }
  } else {
    const int start = ToggleRingPosition(pm::kTrue);
    // Downward from the start, then from the top of the ring down to just above it;
    // empty entries on the way are tried as they stand.
    for (int k = start; k >= 0; --k) {
      if (SwitchToRingEntry(k, skipMinimized) == 1) return 1;
    }
    int top = kLastRingEntry;
    while (top > start && IsEmpty(RingEntry(top))) --top;
    for (int k = top; k > start; --k) {
      if (SwitchToRingEntry(k, skipMinimized) == 1) return 1;
    }
  }
  return SwitchToRingEntry(0, pm::kFalse);
}

int ToggleRingCommand(pm::ULONG command) {
  EngineState& engine = Engine();
  const pm::ULONG count = FetchSwitchList();
  const bool exact = engine.definitions.exacflag[kRingFlagIndex] != 0;
  for (int k = 0; k < kToggleSlots; ++k) {
    char* entry = RingEntry(k);
    TrimName(entry);
    if (IsEmpty(entry)) break;
    if (count == 0) continue;  // names are upper-cased only when compared with a title
    const TitleMatcher matcher(entry, UpperNameLength(entry), exact);
    for (pm::ULONG j = 0; j < count; ++j) {
      pm::SWENTRY& sw = engine.switchList.aswentry[j];
      if (matcher.UpperAndMatch(sw.swctl.szSwtitle)) CommandWindow(sw.swctl.hwnd, command);
    }
  }
  if (command == pm::SC_MINIMIZE && !IsEmpty(engine.ringReturnTitle)) {
    SwitchSession(engine.ringReturnTitle, pm::WM_NULL, 0, pm::kFalse, pm::kFalse);
  }
  return 1;
}

int AllWindowsCommand(pm::ULONG command) {
  EngineState& engine = Engine();
  const pm::ULONG count = FetchSwitchList();
  for (pm::ULONG j = 0; j < count; ++j) CommandWindow(engine.switchList.aswentry[j].swctl.hwnd, command);
  if (command == pm::SC_MINIMIZE) {
    char desktopName[] = "DESKTOP";
    SwitchSession(desktopName, pm::WM_NULL, 0, pm::kFalse, pm::kFalse);
  }
  return 1;
}

}  // namespace quarvel::engine
