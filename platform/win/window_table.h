// The windows of this program, by handle.
//
// Handles of this program's windows have the top bit set; every other non-zero handle
// names a window of another program (on X11, its window id, which never uses the top
// three bits). The table is used on the GUI thread, except Exists(), which any thread may
// ask (a post from the input thread checks its target that way).
#pragma once

#include <QPointer>
#include <QWidget>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/win/win_defs.h"

namespace quarvel::platform::win {

enum class WindowKind { kFrame, kClient, kMenu, kHelp, kControl, kDialog };

struct FrameData;  // frame_window.h
struct MenuData;   // menu_window.h
struct HelpData;   // help_instance.h
struct DialogData;   // dialog_window.h
struct ControlData;  // dialog_controls.h

struct Window {
  pm::HWND handle = 0;
  WindowKind kind = WindowKind::kControl;
  pm::HWND parent = 0;
  pm::HWND owner = 0;
  pm::ULONG id = 0;  // the id among its parent's children (FID_CLIENT, a control id...)
  std::string className;
  pm::PFNWP procedure = nullptr;
  QPointer<QWidget> widget;
  std::map<pm::LONG, pm::USHORT> words;  // WinSetWindowUShort
  std::map<pm::LONG, void*> pointers;     // WinSetWindowPtr
  std::vector<pm::HWND> children;

  std::shared_ptr<FrameData> frame;  // set for frames
  std::shared_ptr<MenuData> menu;    // set for menus
  std::shared_ptr<HelpData> help;    // set for help instances
  std::shared_ptr<DialogData> dialog;    // set for dialogs
  std::shared_ptr<ControlData> control;  // set for the controls of a dialog
};

inline constexpr pm::HWND kOwnHandleBit = 0x80000000u;
constexpr bool IsOwnHandle(pm::HWND hwnd) { return (hwnd & kOwnHandleBit) != 0; }

// Adds a window and gives it its handle. The record lives until DestroyWindowRecord.
Window& CreateWindowRecord(WindowKind kind, pm::PFNWP procedure, pm::HWND parent, pm::ULONG id);

// The record of an own window, null for an unknown handle (GUI thread).
Window* FindWindow(pm::HWND hwnd);

// Whether the handle names a live window of this program (any thread).
bool WindowExists(pm::HWND hwnd);

// The record whose widget is `widget`, null if none.
Window* FindWindowOfWidget(const QWidget* widget);

// Removes the window and its children, children first. Their widgets are not deleted here.
void DestroyWindowRecord(pm::HWND hwnd);

// Every live handle, for the end of the program.
std::vector<pm::HWND> AllWindows();

}  // namespace quarvel::platform::win
