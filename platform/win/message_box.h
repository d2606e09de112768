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

}  // namespace quarvel::platform::win
