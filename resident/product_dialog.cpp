#include "resident/product_dialog.h"

#include "hook/dialogs/dialog_exports.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "platform/win/bitmap_overlay.h"
#include "platform/win/dialog_mouse_paint.h"
#include "platform/win/timers.h"
#include "resident/resident_state.h"

namespace quarvel::resident {

namespace {

using namespace platform::win;

constexpr pm::ULONG kFirstLineText = 4003;
constexpr pm::ULONG kSecondLineText = 4012;
constexpr pm::ULONG kPictureBitmap = 401;
constexpr pm::ULONG kTextTimer = 1;
constexpr pm::ULONG kTextPeriodMs = 1000;

// Which string the next text step shows: non-zero the first, 0 the second. One for the
// program: the dialog is modal, so only one is open at a time.
pm::ULONG showFirst = 1;

pm::MRESULT TextStep(pm::HWND hwnd) {
  ResidentState& state = Resident();
  platform::WinLoadString(state.hab, state.resources, showFirst != 0 ? kFirstLineText : kSecondLineText,
                          sizeof state.text, state.text);
  WinSetDlgItemText(hwnd, product_control::kText, state.text);
  showFirst = showFirst != 0 ? 0 : 1;
  return 0;
}

// The picture covers control 401 at the control's size, above what the dialog and the
// control painted, and follows the control when the dialog is resized.
pm::MRESULT DrawPicture(pm::HWND hwnd) {
  ShowBitmapOver(WinWindowFromID(hwnd, product_control::kPicture), Resident().resources,
                 kPictureBitmap);
  return 0;
}

}  // namespace

pm::MRESULT ProductDialogProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  switch (msg) {
    case pm::WM_INITDLG:
      DeliverDialogMouseAndPaint(hwnd);
      SubButton(hwnd, pm::DID_OK);
      WinStartTimer(Resident().hab, hwnd, kTextTimer, kTextPeriodMs);
      showFirst = 1;
      return TextStep(hwnd);
    case pm::WM_TIMER:
    case pm::WM_BUTTON1CLICK:
    case pm::WM_BUTTON2CLICK:
    case pm::WM_BUTTON3CLICK:
      return TextStep(hwnd);
    case pm::WM_PAINT:
      // The picture goes on top of what the default painting draws: after it.
      WinPostMsg(hwnd, pm::WM_USER, 0, 0);
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
    case pm::WM_USER:
      return DrawPicture(hwnd);
    default:
      return WinDefDlgProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace quarvel::resident
