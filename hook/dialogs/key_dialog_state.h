// The key definition dialog: its controls, the strings it loads, and its per-dialog state.
#pragma once

#include <cstdint>

#include "hook/engine/definition_set.h"
#include "platform/win/dialog_defs.h"

namespace quarvel::dialogs {

using engine::kNameBytes;

// Controls of dialog template 445.
namespace control {
inline constexpr pm::ULONG kHelp = 404;
inline constexpr pm::ULONG kMaximize = 405;
inline constexpr pm::ULONG kSkipMinimized = 408;
inline constexpr pm::ULONG kExactMatch = 410;
inline constexpr pm::ULONG kSkipHidden = 411;
inline constexpr pm::ULONG kLoop = 412;
inline constexpr pm::ULONG kSessionName = 413;
inline constexpr pm::ULONG kToggleName = 414;
inline constexpr pm::ULONG kNoModifier = 421;
inline constexpr pm::ULONG kFirstModifier = 422;  // 422..425: the prefixes 4007..4010
inline constexpr pm::ULONG kLastModifier = 425;
inline constexpr pm::ULONG kFunctionList = 431;
inline constexpr pm::ULONG kKeyList = 432;
inline constexpr pm::ULONG kToggleList = 433;
inline constexpr pm::ULONG kFirstKeyButton = 1100;  // + key index
}  // namespace control

// Strings of the resource module.
namespace text {
inline constexpr pm::ULONG kCaption = 4001;
inline constexpr pm::ULONG kFirstModifierPrefix = 4007;
inline constexpr pm::ULONG kRingInUse = 4011;
inline constexpr pm::ULONG kDiscardQuestion = 4013;
inline constexpr pm::ULONG kDuplicateRingName = 4016;
inline constexpr pm::ULONG kNoMemory = 4021;
inline constexpr pm::ULONG kMissingControl = 4022;
inline constexpr pm::ULONG kFirstFunctionLabel = 5000;
inline constexpr pm::ULONG kFirstSlotLabel = 5012;  // also the labels of empty ring entries
inline constexpr pm::ULONG kFirstKeyName = 6000;
}  // namespace text

inline constexpr pm::ULONG kKeyDialogTemplate = 445;
// The name fields hold what a name can hold: 83 bytes, as many as qvsetup accepts.
inline constexpr std::size_t kTextLimit = kNameBytes - 1;
inline constexpr pm::ULONG UM_REFRESHRING = pm::WM_USER;

struct KeyDialogState {
  std::uint32_t changed;
  char caption[kNameBytes];
  char work[kNameBytes];
  engine::NameField* slotName;
  std::uint16_t* maximizeFlag;
  std::uint16_t* exactFlag;
  engine::NameField* ringEntry;
  std::uint32_t ringIndex;
  engine::DefinitionSet saved;  // the definitions as the dialog opened with them
};

// The state block of an open dialog, null before its set-up and after its end.
KeyDialogState* StateOf(pm::HWND dialog);

// Loads string `id` of the registered resource module into `buffer` (84 bytes). Returns
// the length, 0 when the string does not exist (the buffer is left as it was then).
pm::LONG LoadDialogString(pm::ULONG id, char* buffer);

}  // namespace quarvel::dialogs
