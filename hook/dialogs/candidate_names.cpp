#include "hook/dialogs/candidate_names.h"

#include <algorithm>

#include "hook/dialogs/emu_bridge.h"
#include "hook/engine/engine_state.h"
#include "platform/win/dialog_controls.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {
inline constexpr std::uint16_t kQuerySessions = 10;
}

std::uint32_t CountHostSessions(pm::HWND, KeyDialogState&) {
  if (Emu().entry == nullptr) return 0;
  std::uint16_t function = kQuerySessions;
  std::uint16_t length = 1;
  std::uint16_t returnCode = 0;
  std::uint8_t area[4] = {};  // too short for any record: only the count comes back
  Emu().entry(&function, area, &length, &returnCode);
  return returnCode <= 2 ? length : 0;
}

// The names of the host sessions are offered and seeded by the emulator bridge's own
// code; without host sessions (count 0) there is nothing to offer or to seed.
void OfferHostNames(pm::HWND, KeyDialogState&, std::uint32_t count) {
  if (count == 0) return;
}

void SeedToggleRing(pm::HWND, KeyDialogState&, std::uint32_t count) {
  if (count == 0) return;
}

void FreeHostRecords() {}

bool PanelTitle(KeyDialogState&) { return false; }

void OfferSwitchTitles(pm::HWND dialog, KeyDialogState&) {
  engine::EngineState& engine = engine::Engine();
  platform::Desktop& desktop = engine::ActiveDesktop();
  const pm::ULONG present = desktop.QuerySwitchList(nullptr, 0);
  const pm::ULONG wanted = std::min<pm::ULONG>(present, pm::kMaxSwitchEntries);
  const pm::ULONG copied = desktop.QuerySwitchList(&engine.switchList, static_cast<pm::ULONG>(wanted * sizeof(pm::SWENTRY) + 4));
  const pm::ULONG shown = std::min<pm::ULONG>(copied, pm::kMaxSwitchEntries);
  for (pm::ULONG i = 0; i < shown; ++i) {
    pm::SWCNTRL& entry = engine.switchList.aswentry[i].swctl;
    entry.szSwtitle[sizeof entry.szSwtitle - 1] = '\0';
    WinSendDlgItemMsg(dialog, control::kSessionName, pm::LM_INSERTITEM, pm::LIT_SORTASCENDING,
                      reinterpret_cast<pm::MPARAM>(entry.szSwtitle));
  }
}

}  // namespace quarvel::dialogs
