// Standard frame windows: a top-level Qt widget with title bar, system menu, menu bar,
// icon and accelerators from a resource module, around a client window of a registered
// class.
//
// The frame's own procedure handles the system commands and passes every other message
// to its client, so that what is posted to the frame (as the hook does with UM_SHOWMAIN
// and UM_SHUTDOWN) reaches the client's procedure. Menu items and accelerators post
// WM_COMMAND, or WM_SYSCOMMAND for ids from 0x8000 on, to the frame.
#pragma once

#include <memory>

#include "platform/win/window_table.h"

namespace quarvel::platform::win {

struct FrameData {
  pm::ULONG createFlags = 0;
  pm::HMODULE module = 0;
  pm::HWND helpInstance = 0;  // WinAssociateHelpInstance
  // The switch-list entry, when the program has added one (switch_entry.h).
  bool hasSwitchEntry = false;
  pm::SWCNTRL switchEntry{};
};

// Creates the frame (not shown unless `frameStyle` has WS_VISIBLE) and its client, whose
// WM_CREATE runs inside this call. Returns the frame, with the client in *client; 0 when a
// resource the flags ask for is missing, the class is unknown or WM_CREATE refused.
pm::HWND WinCreateStdWindow(pm::HWND parent, pm::ULONG frameStyle, pm::ULONG* createFlags,
                            const char* className, const char* title, pm::ULONG clientStyle,
                            pm::HMODULE module, pm::ULONG resourceId, pm::HWND* client);

// Sends WM_DESTROY to the window and its children, then removes them.
pm::BOOL WinDestroyWindow(pm::HWND hwnd);

// The child of `parent` with id `id` (FID_CLIENT, FID_MENU, FID_SYSMENU, a control), or 0.
pm::HWND WinWindowFromID(pm::HWND parent, pm::ULONG id);

// The frame of an own window (itself for a frame), 0 if none.
pm::HWND FrameOf(pm::HWND hwnd);

pm::BOOL WinSetWindowUShort(pm::HWND hwnd, pm::LONG index, pm::USHORT value);
pm::USHORT WinQueryWindowUShort(pm::HWND hwnd, pm::LONG index);

pm::BOOL WinSetWindowText(pm::HWND hwnd, const char* text);

}  // namespace quarvel::platform::win
