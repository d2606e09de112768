// Ready-made names for the two name fields of the key definition dialog: the titles of the
// running programs for field 413, the host emulator's sessions for field 414, and the
// seeding of an empty toggle ring from those sessions. All run once, during the dialog's
// set-up, with the dialog window and its state.
#pragma once

#include <cstdint>

#include "hook/dialogs/key_dialog_state.h"

namespace quarvel::dialogs {

// The number of the emulator's sessions; 0 when EMUCALL is not available or the query fails.
std::uint32_t CountHostSessions(pm::HWND dialog, KeyDialogState& state);

// Reads the `count` session records into the record buffer (allocated here) and offers
// the names of the host sessions, and the panel title, in the list of field 414.
void OfferHostNames(pm::HWND dialog, KeyDialogState& state, std::uint32_t count);

// Fills the live toggle ring from the host sessions, when its first entry is empty.
void SeedToggleRing(pm::HWND dialog, KeyDialogState& state, std::uint32_t count);

// Frees the record buffer that the two steps above share.
void FreeHostRecords();

// Offers the titles of the switch list in the list of field 413.
void OfferSwitchTitles(pm::HWND dialog, KeyDialogState& state);

// Reads the emulator's panel title into state.work; whether it is stored.
bool PanelTitle(KeyDialogState& state);

}  // namespace quarvel::dialogs
