// The controls of a dialog: each widget of a template named id<number> becomes control
// <number>, a window of its own with the default procedure of its kind. Qt's signals come
// back as the notifications the dialog procedures expect, synchronously:
//
//   list box (QListWidget)      WM_CONTROL LN_SELECT when a row becomes the selection (by the
//                               user or LM_SELECTITEM), LN_ENTER on a double-click or Enter
//   combo box (QComboBox)       WM_CONTROL CBN_EFCHANGE whenever its entry text changes, also
//                               when the program sets it (before the setter returns)
//   entry field (QLineEdit)     the same as a combo box
//   check box, radio button     WM_CONTROL BN_CLICKED when the user clicks it; BM_SETCHECK is
//   silent push button                 WM_COMMAND (posted) when clicked; BM_SETHILITE while
//   pressed;
//                               a button with the property help=true sends WM_HELP instead
//   static text (QLabel)        nothing
#pragma once

#include <QPainter>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/win/dialog_defs.h"
#include "platform/win/window_table.h"

class QPaintEvent;

namespace quarvel::platform::win {

enum class ControlKind { kListBox, kComboBox, kEntryField, kCheckBox, kRadioButton, kPushButton, kStatic, kOther };

// A picture drawn on a control outside its paint; shown at the next paint.
struct PendingPointer {
  pm::HPOINTER pointer;
  pm::LONG x;
  pm::LONG y;
};

struct ControlData {
  ControlKind kind = ControlKind::kOther;
  std::size_t textLimit = 0;  // bytes of UTF-8; 0: no limit
  // The text the program last set in an entry field: its bytes and how it is shown.
  std::string setBytes;
  QString setShown;
  bool helpButton = false;
  bool marked = false;  // shown with the mark of something in use (control_marks.h)
  int quiet = 0;  // > 0 while the layer changes the widget without notifying
  QPaintEvent* paintEvent = nullptr;  // the paint in progress
  bool ownPaint = false;  // the widget is painting itself for its procedure
  QPainter* painter = nullptr;  // made on demand during a paint
  std::vector<PendingPointer> overdraw;
};

// Makes every widget named id<number> below `root` a control of `dialog`.
void BindControls(Window& dialog, QWidget* root);

// The procedure every control starts with: the control messages of its kind.
pm::MRESULT DefaultControlProcedure(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);

// The text of a control, and setting it (a combo box or entry field reports CBN_EFCHANGE).
std::string ControlText(const Window& control);
bool SetControlText(Window& control, const char* text);

// Installs `procedure` as the window's procedure; returns the one it replaces (null for an
// unknown window).
pm::PFNWP WinSubclassWindow(pm::HWND hwnd, pm::PFNWP procedure);

pm::BOOL WinEnableWindow(pm::HWND hwnd, pm::BOOL enable);
pm::BOOL WinIsWindowEnabled(pm::HWND hwnd);
// Stops (FALSE) or resumes (TRUE) the redrawing of a window.
pm::BOOL WinEnableWindowUpdate(pm::HWND hwnd, pm::BOOL enable);

pm::BOOL WinSetWindowPtr(pm::HWND hwnd, pm::LONG index, void* pointer);
void* WinQueryWindowPtr(pm::HWND hwnd, pm::LONG index);

// Control `id` of the dialog, by message and by text.
pm::MRESULT WinSendDlgItemMsg(pm::HWND dialog, pm::ULONG id, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2);
pm::BOOL WinSetDlgItemText(pm::HWND dialog, pm::ULONG id, const char* text);
// Copies at most bufferBytes - 1 bytes (cut on a character boundary) and a NUL; the length.
pm::ULONG WinQueryDlgItemText(pm::HWND dialog, pm::ULONG id, pm::LONG bufferBytes, char* buffer);
pm::ULONG WinQueryWindowText(pm::HWND hwnd, pm::LONG bufferBytes, char* buffer);

// Copies `text` into `buffer` cut to bufferBytes - 1 bytes on a UTF-8 character boundary.
pm::ULONG CopyTextCut(const std::string& text, char* buffer, std::size_t bufferBytes);

}  // namespace quarvel::platform::win
