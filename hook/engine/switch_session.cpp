#include "hook/engine/switch_session.h"

#include <algorithm>

#include "hook/engine/engine_state.h"
#include "hook/engine/names.h"
#include "hook/engine/title_matcher.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

constexpr pm::ULONG kMinimizedOrHidden = pm::SWP_MINIMIZE | pm::SWP_HIDE;

}  // namespace

pm::ULONG FetchSwitchList() {
  EngineState& engine = Engine();
  platform::Desktop& desktop = ActiveDesktop();
  const pm::ULONG wanted = std::min(desktop.QuerySwitchList(nullptr, 0), pm::kMaxSwitchEntries);
  engine.switchList.cswentry = 0;
  pm::ULONG count = desktop.QuerySwitchList(&engine.switchList, pm::SwitchBlockBytes(wanted));
  count = std::min(count, wanted);
  // A title without its NUL must not send a search past the field.
  for (pm::ULONG i = 0; i < count; ++i) {
    engine.switchList.aswentry[i].swctl.szSwtitle[pm::kSwitchTitleBytes - 1] = '\0';
  }
  return count;
}

void QueryActiveTitle(pm::SWCNTRL& entry, char* title, pm::HSWITCH* activeHandle) {
  platform::Desktop& desktop = ActiveDesktop();
  const pm::HSWITCH handle = desktop.QuerySwitchHandle(desktop.QueryActiveWindow());
  if (activeHandle != nullptr) *activeHandle = handle;
  if (handle == 0 || !desktop.QuerySwitchEntry(handle, &entry)) entry = {};
  CopyTitleField(title, kNameBytes, entry.szSwtitle, pm::kSwitchTitleBytes);
  UpperName(title);
}

int SwitchSession(char* name, pm::ULONG message, pm::ULONG command, pm::BOOL skipMinimized,
                  pm::BOOL exact) {
  EngineState& engine = Engine();
  platform::Desktop& desktop = ActiveDesktop();
  const std::size_t nameLength = UpperNameLength(name);

  bool activeMatches = false;
  pm::HSWITCH activeHandle = 0;
  if (engine.definitions.loopflag != 0) {
    QueryActiveTitle(engine.activeEntry, engine.activeTitle, &activeHandle);
    activeMatches = NameMatches(engine.activeTitle, name, exact != 0);
  }

  const pm::ULONG count = FetchSwitchList();
  const TitleMatcher matcher(name, nameLength, exact != 0);
  long firstMatch = -1;
  long activeIndex = -1;
  const pm::SWENTRY* chosen = nullptr;
  for (pm::ULONG i = 0; i < count && chosen == nullptr; ++i) {
    pm::SWENTRY& entry = engine.switchList.aswentry[i];
    const bool matches = matcher.UpperAndMatch(entry.swctl.szSwtitle);
    bool candidate = matches;

    if (activeMatches && matches) {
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
    }
    if (candidate && engine.definitions.skiphide != 0 &&
        (entry.swctl.uchVisibility == pm::SWL_INVISIBLE ||
         entry.swctl.fbJump == pm::SWL_NOTJUMPABLE)) {
      candidate = false;
    }
    if (candidate) {
      pm::SWP swp{};
      desktop.QueryWindowPos(entry.swctl.hwnd, &swp);
      if (skipMinimized != 0 && (swp.fl & kMinimizedOrHidden) != 0) candidate = false;
    }
    if (candidate) chosen = &entry;
  }

  // Cycle mode wraps around to the first match, whatever its state.
  if (chosen == nullptr && firstMatch >= 0) {
    chosen = &engine.switchList.aswentry[static_cast<pm::ULONG>(firstMatch)];
  }
  if (chosen == nullptr) return 0;

  desktop.SetWindowPos(chosen->swctl.hwnd, pm::HWND_TOP, 0, 0, 0, 0, pm::SWP_SHOW);
  if (message != pm::WM_NULL) desktop.PostMsg(chosen->swctl.hwnd, message, command, 0);
  desktop.SwitchToProgram(chosen->hswitch);
  return 1;
}

}  // namespace quarvel::engine
