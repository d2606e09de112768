// Message boxes and alarms.
#pragma once

#include "platform/win/alarm.h"
#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Shows `text` with `caption` as a modal message box owned by `owner` (HWND_DESKTOP: none)
// and returns the button pressed: MBID_OK for MB_OK, MBID_ENTER for MB_ENTER, MBID_YES or
// MBID_NO for MB_YESNO. The icon follows MB_ERROR, MB_WARNING or MB_ICONQUESTION. The text
// also goes to standard error, so that a box nobody sees still leaves its trace.
pm::ULONG WinMessageBox(pm::HWND parent, pm::HWND owner, const char* text, const char* caption,
                        pm::ULONG windowId, pm::ULONG style);

// Closes the message box with `windowId` that `owner` owns, when one is open, as if its
// escape button had been pressed: for a notice whose cause has gone meanwhile.
void WinDismissMessageBox(pm::HWND owner, pm::ULONG windowId);

// Whether message boxes are shown (the default). While they are not, a box only writes its
// text to standard error and answers as its default button would: MBID_OK for MB_OK,
// MBID_ENTER for MB_ENTER, MBID_NO for MB_YESNO. For a program started by the session,
// which must put nothing on the screen until the user asks for it.
void SetMessageBoxesShown(bool shown);

}  // namespace quarvel::platform::win
