// Pointers: small pictures from a resource module drawn on windows (the icon buttons),
// and the system's mouse pointers (arrow, wait).
#pragma once

#include <QPainter>
#include <QWidget>
#include <cstddef>
#include <vector>

#include "platform/win/dialog_defs.h"

namespace quarvel::platform::win {

struct PendingPointer;  // dialog_controls.h

// Pointer `id` of the module; 0 when the module has none.
pm::HPOINTER WinLoadPointer(pm::HWND desktop, pm::HMODULE module, pm::ULONG id);
pm::BOOL WinDestroyPointer(pm::HPOINTER pointer);

// Draws the pointer with its lower-left corner at (x, y) of the window behind `hps`,
// counted from the window's lower-left corner. Outside the window's paint the picture is
// kept and shown at the next paint, in place of what the procedure would draw then.
pm::BOOL WinDrawPointer(pm::HPS hps, pm::LONG x, pm::LONG y, pm::HPOINTER pointer, pm::ULONG flags);

// SPTR_ARROW or SPTR_WAIT; 0 for any other id.
pm::HPOINTER WinQuerySysPointer(pm::HWND desktop, pm::LONG id, pm::BOOL copy);
// The mouse pointer over this program's windows: the wait pointer, or back to the arrow.
pm::BOOL WinSetPointer(pm::HWND desktop, pm::HPOINTER pointer);

// Draws a kept picture with `painter` on `widget`.
void DrawPointerAt(QPainter& painter, const QWidget& widget, const PendingPointer& picture);

namespace testing {

struct PointerDraw {
  pm::HWND hwnd;
  pm::HPOINTER pointer;
  pm::LONG x;
  pm::LONG y;
};

// Every WinDrawPointer since the last call, and how many loaded pointers are alive.
std::vector<PointerDraw> TakePointerDraws();
std::size_t LivePointerCount();
// Whether the wait pointer is shown now.
bool WaitPointerShown();

}  // namespace testing

}  // namespace quarvel::platform::win
