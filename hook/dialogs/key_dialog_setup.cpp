// The key definition dialog's set-up and the rebuilding of its toggle list.
#include <cstring>
#include <new>
#include <string>

#include "hook/dialogs/candidate_names.h"
#include "hook/dialogs/emu_bridge.h"
#include "hook/dialogs/icon_button.h"
#include "hook/dialogs/key_dialog_parts.h"
#include "hook/dialogs/key_marks.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "platform/win/pointers.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {

// The controls the procedure works with; the key buttons are optional.
constexpr pm::ULONG kNeededControls[] = {
    pm::DID_OK,           pm::DID_CANCEL,         control::kMaximize,    control::kSkipMinimized,
    control::kExactMatch, control::kSkipHidden,   control::kLoop,        control::kSessionName,
    control::kToggleName, control::kNoModifier,   422,                   423,
    424,                  control::kLastModifier, control::kFunctionList, control::kKeyList,
    control::kToggleList};

pm::MPARAM TextParam(const char* text) { return reinterpret_cast<pm::MPARAM>(text); }

void Append(pm::HWND dialog, pm::ULONG list, const char* text) {
  WinSendDlgItemMsg(dialog, list, pm::LM_INSERTITEM, pm::LIT_END, TextParam(text));
}

// Gives up a dialog that cannot work: its state block or a control is missing.
pm::MRESULT GiveUp(pm::HWND dialog) {
  // Set-up loads the bridge and shows the wait pointer before it checks anything, so each early
  // exit has to undo both here before the dialog is dismissed.
  FreeEmuBridge();
  WinSetPointer(pm::HWND_DESKTOP, WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_ARROW, pm::kFalse));
  WinDismissDlg(dialog, pm::kFalse);
  return pm::kFalse;
}

// A key's place in the list is its key index, which the marks rely on: key 5 loads string 6005 and
// becomes item 5. The first name that does not load ends the list, since skipping it would shift
// the later keys.
void FillKeyList(pm::HWND dialog, KeyDialogState& state) {
  for (pm::ULONG id = text::kFirstKeyName; id < text::kFirstKeyName + engine::kKeyCount; ++id) {
    if (LoadDialogString(id, state.work) == 0) break;
    Append(dialog, control::kKeyList, state.work);
  }
}

// An item's place is its binding code, and the marks read the texts back by that code. So a label
// that does not load does not end the loop: each code from 0 to kLastValidBinding gets its item.
void FillFunctionList(pm::HWND dialog, KeyDialogState& state) {
  const engine::DefinitionSet& live = Live();
  for (pm::ULONG code = 0; code <= engine::kLastValidBinding; ++code) {
    LoadDialogString(text::kFirstFunctionLabel + code, state.work);
    const char* text = state.work;
    if (code >= engine::kFirstSessionBinding) {
      const engine::NameField& name = live.sessname[engine::SessionSlotOf(static_cast<engine::BindingCode>(code))];
      if (name[0] != '\0') text = name.data();
    }
    Append(dialog, control::kFunctionList, text);
  }
}

// FreeHostRecords comes last, after the two calls that work with the counted sessions; a count of
// 0 skips all three. Seeding waits for an empty first entry, so a ring that already starts with a
// name is left alone.
void OfferCandidates(pm::HWND dialog, KeyDialogState& state) {
  const std::uint32_t count = CountHostSessions(dialog, state);
  if (count != 0) OfferHostNames(dialog, state, count);
  if (count != 0 && Live().togname[0][0] == '\0') SeedToggleRing(dialog, state, count);
  if (count != 0) FreeHostRecords();
}

// Passes on the low 16 bits: 1 checks the button, 0x10000 would arrive as 0.
void SetCheck(pm::HWND dialog, pm::ULONG id, std::uint32_t value) {
  WinSendDlgItemMsg(dialog, id, pm::BM_SETCHECK, value & 0xFFFFu, 0);
}

}  // namespace

pm::MRESULT SetUpKeyDialog(pm::HWND dialog) {
  WinSetPointer(pm::HWND_DESKTOP, WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_WAIT, pm::kFalse));
  LoadEmuBridge();

  // Checked before the state block is allocated, so giving up has no block to free, and the steps
  // below can count on these controls.
  for (pm::ULONG id : kNeededControls) {
    if (WinWindowFromID(dialog, id) == 0) {
      // Both buffers start with English text because LoadDialogString leaves its buffer alone when
      // a string does not exist. A missing function list puts 431 in place of %u.
      char caption[kNameBytes] = "Quarvel";
      char format[kNameBytes] = "The key definitions cannot be shown: control %u is missing.";
      LoadDialogString(text::kCaption, caption);
      LoadDialogString(text::kMissingControl, format);
      const std::string message = platform::FillFirst(format, "%u", std::to_string(id));
      ShowDialogMessage(dialog, message.c_str(), caption, pm::MB_OK | pm::MB_ERROR);
      return GiveUp(dialog);
    }
  }

  auto* state = new (std::nothrow) KeyDialogState{};
  if (state == nullptr) {
    char caption[kNameBytes] = "Quarvel";
    char message[kNameBytes] = "There is not enough memory to show the key definitions.";
    LoadDialogString(text::kCaption, caption);
    LoadDialogString(text::kNoMemory, message);
    ShowDialogMessage(dialog, message, caption, pm::MB_OK | pm::MB_ERROR);
    return GiveUp(dialog);
  }
  WinSetWindowPtr(dialog, 0, state);
  state->changed = 0;
  state->slotName = nullptr;
  state->maximizeFlag = nullptr;
  state->exactFlag = nullptr;
  state->ringEntry = nullptr;

  // Taken before OfferCandidates, which may seed an empty ring: the snapshot must not contain the
  // seeded names.
  state->saved = Live();

  FillKeyList(dialog, *state);
  // Has to be filled before MarkBoundKeys and MarkKeyButtons run, because they fetch the text of a
  // binding from this list.
  FillFunctionList(dialog, *state);
  OfferCandidates(dialog, *state);
  WinPostMsg(dialog, UM_REFRESHRING, 0, 0);
  WinSendDlgItemMsg(dialog, control::kKeyList, pm::LM_SELECTITEM, 0, pm::kTrue);
  WinSendDlgItemMsg(dialog, control::kSessionName, pm::EM_SETTEXTLIMIT, kTextLimit, 0);
  WinSendDlgItemMsg(dialog, control::kToggleName, pm::EM_SETTEXTLIMIT, kTextLimit, 0);
  SetCheck(dialog, control::kNoModifier, 1);
  SetCheck(dialog, control::kSkipMinimized, Live().skipflag);
  SetCheck(dialog, control::kLoop, Live().loopflag);
  SetCheck(dialog, control::kSkipHidden, Live().skiphide);
  OfferSwitchTitles(dialog, *state);
  MarkBoundKeys(dialog);
  MarkKeyButtons(dialog);
  for (pm::USHORT button : {pm::DID_OK, pm::DID_CANCEL, static_cast<pm::USHORT>(control::kHelp)}) {
    MakeIconButton(dialog, button);
  }
  WinSetPointer(pm::HWND_DESKTOP, WinQuerySysPointer(pm::HWND_DESKTOP, pm::SPTR_ARROW, pm::kFalse));
  return pm::kFalse;
}

// Rebuilds the list from the live ring with window updates off and keeps the selection by index.
// The selection is asked for before the items are deleted, which would lose it.
void RefreshToggleList(pm::HWND dialog, KeyDialogState& state) {
  const pm::HWND list = WinWindowFromID(dialog, control::kToggleList);
  WinEnableWindowUpdate(list, pm::kFalse);
  auto selection = pm::Short1FromMp(
      WinSendDlgItemMsg(dialog, control::kToggleList, pm::LM_QUERYSELECTION, pm::LIT_FIRST, 0));
  WinSendDlgItemMsg(dialog, control::kToggleList, pm::LM_DELETEALL, 0, 0);
  // Equals the index of the first free place as long as the ring has no gaps: with three names, a
  // selection of 3 stays and 4 goes back to 0.
  pm::USHORT named = 0;
  const auto& ring = Live().togname;
  for (pm::ULONG k = 0; k < ring.size(); ++k) {
    LoadDialogString(text::kFirstSlotLabel + k, state.work);
    const bool empty = ring[k][0] == '\0';
    if (!empty) ++named;
    Append(dialog, control::kToggleList, empty ? state.work : ring[k].data());
  }
  // A selection behind the named entries goes back to the first; the first free place
  // right behind them stays, so that a name can be appended there.
  if (selection > named) selection = 0;
  WinSendDlgItemMsg(dialog, control::kToggleList, pm::LM_SELECTITEM, selection, pm::kTrue);
  WinEnableWindowUpdate(list, pm::kTrue);
}

}  // namespace quarvel::dialogs
