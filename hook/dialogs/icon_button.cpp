/*
 * Subclasses a dialog's push button so that a picture is drawn over it. MakeIconButton loads the
 * pointer and keeps it in the button's QWL_USER word; IconButtonProc takes it from there to draw
 * it and destroys it with the button. Messages go on to the procedure saved at subclassing, which
 * runs first where a picture follows, as its painting would cover the picture.
 */
#include "hook/dialogs/icon_button.h"

#include "hook/dialogs/dialog_exports.h"
#include "hook/engine/engine_state.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/pointers.h"

namespace quarvel::dialogs {

using namespace platform::win;

namespace {

inline constexpr pm::LONG kPictureInset = 3;

// The procedure the buttons had before: one slot for all icon buttons, as they all were
// plain push buttons.
pm::PFNWP savedButtonProc = nullptr;

pm::MRESULT PassOn(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  return savedButtonProc != nullptr ? savedButtonProc(hwnd, msg, mp1, mp2) : 0;
}

void DrawPicture(pm::HWND hwnd, pm::LONG x, pm::LONG y) {
  const auto pointer = static_cast<pm::HPOINTER>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, pm::QWL_USER)));
  // A presentation space of its own lets the picture be drawn after a highlight or default change
  // too, not just during a paint.
  const pm::HPS hps = WinGetPS(hwnd);
  WinDrawPointer(hps, x, y, pointer, pm::DP_NORMAL);
  WinReleasePS(hps);
}

}  // namespace

pm::PFNWP MakeIconButton(pm::HWND dialog, pm::USHORT id) {
  const pm::HWND button = WinWindowFromID(dialog, id);
  if (button == 0) return nullptr;
  pm::HMODULE resources = 0;
  {
    // The lock covers just the copy of the handle and is released before the window calls below.
    engine::EngineLockGuard guard(engine::EngineLock());
    resources = engine::Engine().registration.resources;
  }
  const pm::HPOINTER pointer = WinLoadPointer(pm::HWND_DESKTOP, resources, id);
  if (pointer == 0) return nullptr;
  // Stored before subclassing, as IconButtonProc relies on this word from its first message on.
  WinSetWindowPtr(button, pm::QWL_USER, reinterpret_cast<void*>(static_cast<std::uintptr_t>(pointer)));
  savedButtonProc = WinSubclassWindow(button, &IconButtonProc);
  return savedButtonProc;
}

pm::MRESULT IconButtonProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_DESTROY:
      WinDestroyPointer(static_cast<pm::HPOINTER>(reinterpret_cast<std::uintptr_t>(WinQueryWindowPtr(hwnd, pm::QWL_USER))));
      return PassOn(hwnd, msg, mp1, mp2);
    case pm::WM_PAINT:
    case pm::BM_SETDEFAULT:
      PassOn(hwnd, msg, mp1, mp2);
      DrawPicture(hwnd, kPictureInset, kPictureInset);
      return 0;
    case pm::BM_SETHILITE: {
      PassOn(hwnd, msg, mp1, mp2);
      const pm::LONG h = pm::Short1FromMp(mp1) != 0 ? 1 : 0;
      // Window y grows upwards, so a pressed button draws at (4, 2) and a released one at (3, 3).
      DrawPicture(hwnd, kPictureInset + h, kPictureInset - h);
      return 0;
    }
    default: return PassOn(hwnd, msg, mp1, mp2);
  }
}

}  // namespace quarvel::dialogs

extern "C" quarvel::pm::MRESULT SubButton(quarvel::pm::HWND dialog, quarvel::pm::USHORT id) {
  // No exception may cross the C interface; a failure reads as 0, like a missing button.
  try {
    return reinterpret_cast<quarvel::pm::MRESULT>(quarvel::dialogs::MakeIconButton(dialog, id));
  } catch (...) {
    return 0;
  }
}
