// Presentation spaces, bitmaps from a resource module and text measuring.
//
// A presentation space from WinBeginPaint draws on the window during its WM_PAINT; one
// from WinGetPS measures text with the window's font. Coordinates run from the window's
// lower-left corner upwards, as the procedures expect.
#pragma once

#include <QPainter>
#include <QWidget>

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

pm::HPS WinBeginPaint(pm::HWND hwnd, pm::HPS hps, pm::RECTL* update);
pm::BOOL WinEndPaint(pm::HPS hps);
pm::HPS WinGetPS(pm::HWND hwnd);
pm::BOOL WinReleasePS(pm::HPS hps);
// The window and the painter (null outside a paint) behind a presentation space.
bool PresentationSpaceOf(pm::HPS hps, QWidget** widget, QPainter** painter);

// Bitmap `id` of the module, stretched to cx by cy (its own size when both are 0).
// 0 when the module has no such bitmap.
pm::HBITMAP GpiLoadBitmap(pm::HPS hps, pm::HMODULE module, pm::ULONG id, pm::LONG cx, pm::LONG cy);
pm::BOOL GpiDeleteBitmap(pm::HBITMAP bitmap);
// The size of a loaded bitmap, for tests and callers that place it.
bool QueryBitmapSize(pm::HBITMAP bitmap, pm::LONG* cx, pm::LONG* cy);

// Draws the bitmap with its lower-left corner at `at`. Only DBM_NORMAL is supported; the
// colours apply to monochrome bitmaps, which the resources do not hold.
pm::BOOL WinDrawBitmap(pm::HPS hps, pm::HBITMAP bitmap, const pm::RECTL* source,
                       const pm::POINTL* at, pm::LONG foreground, pm::LONG background,
                       pm::ULONG flags);

// With DT_QUERYEXTENT, shrinks `rect` to the extent of the text (its first `length` bytes,
// all when -1), aligned to the rectangle's bottom with DT_BOTTOM, else to its top; draws
// nothing. Without it, draws the text in the rectangle. Returns the bytes handled.
pm::LONG WinDrawText(pm::HPS hps, pm::LONG length, const char* text, pm::RECTL* rect,
                     pm::LONG foreground, pm::LONG background, pm::ULONG flags);

// SV_CXBORDER: the width of a thin window border, in pixels. Other values answer 0.
pm::LONG WinQuerySysValue(pm::HWND desktop, pm::LONG index);

}  // namespace quarvel::platform::win
