// The program's connection to the window system: the Qt application behind the anchor
// block, and the message loop.
#pragma once

#include <string>

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Starts the window system for this program (a QApplication, unless the program made one
// already). Returns the anchor block, 0 when no display can be opened.
pm::HAB WinInitialize(pm::ULONG options);
pm::BOOL WinTerminate(pm::HAB hab);
// Why the last WinInitialize answered 0 ("cannot reach the X display :59").
const std::string& WinInitializeProblem();

// The message queue is Qt's event queue; these only hand out and take back its handle.
pm::HMQ WinCreateMsgQueue(pm::HAB hab, pm::LONG size);
pm::BOOL WinDestroyMsgQueue(pm::HMQ queue);

// Runs the message loop: every posted message goes to its window's procedure until
// WM_QUIT is posted. Stands for the loop of WinGetMsg and WinDispatchMsg.
void WinRunMessageLoop(pm::HAB hab);

}  // namespace quarvel::platform::win
