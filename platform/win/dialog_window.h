// Modal dialogs from the templates of a resource module.
//
// A template is a Qt Designer .ui document whose root is a QDialog; each widget named
// id<number> becomes control <number> (dialog_controls.h). A root with the property
// fixedSize=true keeps the size it opens with. WinDlgBox runs the dialog as a
// modal loop, owned by the window the caller names: while it runs, the messages posted to
// the program's other windows keep being delivered, and only the owner's frame is blocked.
//
// The dialog's window procedure receives WM_INITDLG before the dialog is shown, then the
// controls' notifications, WM_COMMAND from its push buttons, WM_CHAR for Enter, Esc and F1,
// WM_HELP from a help button, and WM_CLOSE from the window's close button.
#pragma once

#include <QEventLoop>
#include <QPointer>

#include "platform/win/dialog_defs.h"

namespace quarvel::platform::win {

struct DialogData {
  bool dismissed = false;
  pm::ULONG result = 0;
  QPointer<QEventLoop> loop;
};

// Runs dialog `id` of `module` with `procedure` and returns the value given to
// WinDismissDlg. When the template is missing, does not load, or has no QDialog at its
// root, a message box says so and the result is DID_ERROR.
pm::ULONG WinDlgBox(pm::HWND parent, pm::HWND owner, pm::PFNWP procedure, pm::HMODULE module,
                    pm::ULONG id, void* createParams);

// The two halves of WinDlgBox: WinLoadDlg makes the dialog and sends WM_INITDLG (0, with
// the message box shown, when the template is unusable); WinProcessDlg shows it and runs
// its loop until it is dismissed, and returns the result. The caller destroys it.
pm::HWND WinLoadDlg(pm::HWND parent, pm::HWND owner, pm::PFNWP procedure, pm::HMODULE module,
                    pm::ULONG id, void* createParams);
pm::ULONG WinProcessDlg(pm::HWND dialog);

// Ends the dialog's loop with `result`; the dialog is hidden at once and destroyed when
// WinDlgBox returns.
pm::BOOL WinDismissDlg(pm::HWND dialog, pm::ULONG result);

// The default processing of a dialog message: Enter presses the default button, Esc gives
// WM_COMMAND DID_CANCEL, F1 and WM_HELP show the dialog's help panel, WM_CLOSE gives
// WM_COMMAND DID_CANCEL, and WM_COMMAND ends the dialog with the command as its result.
pm::MRESULT WinDefDlgProc(pm::HWND dialog, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

}  // namespace quarvel::platform::win
