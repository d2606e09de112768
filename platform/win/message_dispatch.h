// Where posted messages wait: a receiver object on the GUI thread that takes them off
// Qt's event queue and hands them to the window procedures.
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Creates the receiver; on the GUI thread, once the QApplication exists.
void StartMessageDispatch();
// Drops the receiver; posts made later are refused.
void StopMessageDispatch();

// Whether WM_QUIT has been delivered since the receiver was made: from then on no loop
// runs again (the message loop, a dialog's, a message box's), as WM_QUIT ends each of
// them in turn until the program's own loop is left.
bool QuitDelivered();

// Queues one message; false when no receiver exists.
bool QueueMessage(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace quarvel::platform::win
