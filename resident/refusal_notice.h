// Telling the user that a changed profile was not taken, in one message box at a time,
// closed again when a later profile is taken after all.
#pragma once

#include "resident/profile_reload.h"

namespace quarvel::resident {

// The profile was refused: says so on standard error at once, and in a message box shown
// from the event loop (never inside the reload's own check). A newer refusal replaces the
// box that is open.
void NoteRefusal(const ProfileRefusal& refusal);

// A complete profile was taken: a refusal still waiting is dropped, and its box closed.
void ClearRefusal();

}  // namespace quarvel::resident
