#include "hook/engine/carry_out.h"

#include <bit>
#include <cstring>

#include "hook/engine/names.h"
#include "hook/engine/title_matcher.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

char* RingEntry(EngineState& state, int k) {
  return state.definitions.togname[static_cast<std::size_t>(k)].data();
}

// Applies the name effects; true when a stored text changed in a way a decision sees
// (upper-casing never changes one: every comparison ignores case).
bool ApplyEffects(const NameEffects& effects, EngineState& state, DesktopView& view) {
  bool changed = false;
  for (std::uint32_t ring = effects.ringTrimmed | effects.ringUpper; ring != 0; ring &= ring - 1) {
    const int k = std::countr_zero(ring);
    const std::uint32_t bit = std::uint32_t{1} << k;
    char* entry = RingEntry(state, k);
    if ((effects.ringTrimmed & bit) != 0) {
      const std::size_t before = std::strlen(entry);
      TrimName(entry);
      changed = changed || std::strlen(entry) != before;
    }
    if ((effects.ringUpper & bit) != 0) UpperName(entry);
  }
  if (effects.sessionUpper >= 0) {
    UpperName(state.definitions.sessname[static_cast<std::size_t>(effects.sessionUpper)].data());
  }
  if (effects.cycleActiveRead || effects.ringActiveRead || effects.rememberReturn) {
    const ActiveWindow& active = view.Active();  // read by the decision already
    if (effects.cycleActiveRead) {
      state.activeEntry = active.entry;
      std::memcpy(state.activeTitle, active.title, kNameBytes);
    }
    if (effects.ringActiveRead) {
      state.ringActiveEntry = active.entry;
      std::memcpy(state.ringActiveTitle, active.title, kNameBytes);
    }
    if (effects.rememberReturn) {
      changed = changed || std::memcmp(state.ringReturnTitle, active.title, kNameBytes) != 0;
      CopyTitleField(state.ringReturnTitle, kNameBytes, active.title, kNameBytes);
    }
  }
  return changed;
}

void SwitchTo(const SwitchTarget& target, platform::Desktop& desktop) {
  desktop.SetWindowPos(target.hwnd, pm::HWND_TOP, 0, 0, 0, 0, pm::SWP_SHOW);
  if (target.message != pm::WM_NULL) desktop.PostMsg(target.hwnd, target.message, target.command, 0);
  desktop.SwitchToProgram(target.hswitch);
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
void CommandWindow(pm::HWND hwnd, pm::ULONG command, DesktopView& view, platform::Desktop& desktop) {
  if (SkippedBy(command, view.StateOf(hwnd))) return;
  desktop.PostMsg(hwnd, pm::WM_SYSCOMMAND, command, 0);
  if (command == pm::SC_MINIMIZE) desktop.PostMsg(hwnd, pm::WM_SYSCOMMAND, pm::SC_HIDE, 0);
}

// The ring names are trimmed and upper-cased by now: the ring ends at the first empty one.
void CommandRingWindows(pm::ULONG command, EngineState& state, DesktopView& view,
                        platform::Desktop& desktop) {
  const std::size_t count = view.Count();
  const bool exact = state.definitions.exacflag[kRingFlagIndex] != 0;
  for (int k = 0; k < kToggleSlots; ++k) {
    const char* entry = RingEntry(state, k);
    if (entry[0] == '\0') break;
    const TitleMatcher matcher(entry, std::strlen(entry), exact);
    for (std::size_t j = 0; j < count; ++j) {
      if (view.EntryMatches(j, matcher)) CommandWindow(view.Entry(j).swctl.hwnd, command, view, desktop);
    }
  }
}

void PostToMain(const EngineState& state, pm::ULONG message) {
  if (state.services.poster != nullptr) {
    state.services.poster->PostMsg(state.registration.mainWindow, message, 0, 0);
  }
}

}  // namespace

void CarryOut(const Decision& decision, EngineState& state, DesktopView& view,
              platform::Desktop& desktop, pm::HAB hab) {
  bool changed = ApplyEffects(decision.effects, state, view);
  switch (decision.action) {
    case Action::Pass: break;
    case Action::PostToMain: PostToMain(state, decision.mainMessage); break;
    case Action::Lock:
      if (state.services.lock != nullptr) state.services.lock->LockupSystem(hab);
      break;
    case Action::Switch:
      SwitchTo(decision.target, desktop);
      changed = true;
      break;
    case Action::RingCommand:
    case Action::AllWindowsCommand:
      if (decision.action == Action::RingCommand) {
        CommandRingWindows(decision.command, state, view, desktop);
      } else {
        for (std::size_t j = 0, count = view.Count(); j < count; ++j) {
          CommandWindow(view.Entry(j).swctl.hwnd, decision.command, view, desktop);
        }
      }
      if (decision.target.chosen) SwitchTo(decision.target, desktop);
      changed = true;
      break;
  }
  if (changed) NotifyEngineChanged();
}

}  // namespace quarvel::engine
