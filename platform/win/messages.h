// Window classes and messages: registering a class with its procedure, sending (a direct
// call on the GUI thread) and posting (through Qt's event queue, from any thread).
#pragma once

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

// Registers `className` with its window procedure. Returns kTrue; kFalse for a null
// name or procedure.
pm::BOOL WinRegisterClass(pm::HAB hab, const char* className, pm::PFNWP procedure,
                          pm::ULONG classStyle, pm::ULONG windowWords);

// The procedure of a registered class, null when the class is unknown.
pm::PFNWP RegisteredProcedure(const char* className);

// Calls the window's procedure at once and returns its result. Only on the GUI thread;
// 0 for an unknown window or from another thread.
pm::MRESULT WinSendMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// Queues the message for the window's procedure and returns at once; safe from any
// thread. kFalse when the window does not exist (the message is dropped). WM_QUIT may be
// posted to window 0: it ends the message loop.
pm::BOOL WinPostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The default processing of a window message: WM_CLOSE ends the message loop, anything
// else answers 0.
pm::MRESULT WinDefWindowProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace quarvel::platform::win
