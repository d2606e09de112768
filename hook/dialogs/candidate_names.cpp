#include "hook/dialogs/candidate_names.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hook/dialogs/dialog_lock.h"
#include "hook/dialogs/emu_bridge.h"
#include "hook/dialogs/host_sessions.h"
#include "hook/dialogs/key_dialog_parts.h"
#include "hook/dialogs/panel_title.h"
#include "hook/engine/engine_state.h"
#include "platform/win/dialog_controls.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {

// The session records read by OfferHostNames and read again by SeedToggleRing; the dialog
// is modal, so one buffer serves.
host::HostRecords& Records() {
  static host::HostRecords records;
  return records;
}

// The panel title is read into the dialog's work text, and handed on from there.
host::PanelTitleReader PanelTitleOf(KeyDialogState& state) {
  return [&state](char* work) {
    if (!PanelTitle(state)) return false;
    std::memcpy(work, state.work, std::strlen(state.work) + 1);
    return true;
  };
}

std::uint16_t CountOf(std::uint32_t count) {
  return static_cast<std::uint16_t>(std::min<std::uint32_t>(count, host::kMostHostRecords));
}

}  // namespace

// The bridge runs in a process of its own and may take its time: its calls, and the
// panel title's read of the profile, are made without the engine lock, so that a key press
// never waits for them.

std::uint32_t CountHostSessions(pm::HWND, KeyDialogState&) {
  const DialogUnlock unlocked;
  return host::CountSessions(Emu());
}

void OfferHostNames(pm::HWND dialog, KeyDialogState& state, std::uint32_t count) {
  std::vector<std::string> offers;
  {
    const DialogUnlock unlocked;
    offers = host::NameOffers(Emu(), CountOf(count), Records(), PanelTitleOf(state));
  }
  for (const std::string& name : offers) {
    WinSendDlgItemMsg(dialog, control::kToggleName, pm::LM_INSERTITEM, pm::LIT_SORTASCENDING,
                      reinterpret_cast<pm::MPARAM>(name.c_str()));
  }
}

void SeedToggleRing(pm::HWND, KeyDialogState& state, std::uint32_t count) {
  // Seeded in a copy; only this thread changes the ring, so the copy goes back whole.
  std::array<engine::NameField, engine::kToggleSlots> ring = Live().togname;
  bool seeded = false;
  {
    const DialogUnlock unlocked;
    seeded = host::SeedRing(Emu(), CountOf(count), Records(), ring, PanelTitleOf(state));
  }
  if (seeded) Live().togname = ring;
}

void FreeHostRecords() { host::HostRecords().swap(Records()); }

bool PanelTitle(KeyDialogState& state) { return host::ReadPanelTitle(state.work); }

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
