/*
 * Handles the messages of the main window's client and passes the ones it does not know to the
 * default procedure. Creation and activation only post further messages, which come back through
 * the same procedure as a command, a help panel or a request to show the window. Hiding and
 * showing are a pair: each changes the frame, its switch-list entry and the focus together. Window
 * handles, caption and text buffer are shared through the resident state.
 */
#include "resident/main_window_proc.h"

#include <cstring>

#include "hook/engine/qvhook.h"
#include "platform/system/modules.h"
#include "platform/win/message_box.h"
#include "platform/win/messages.h"
#include "platform/win/paint.h"
#include "platform/win/window_pos.h"
#include "resident/damaged_profile_notice.h"
#include "resident/define_keys.h"
#include "resident/info_dialogs.h"
#include "resident/main_switch_entry.h"
#include "resident/resident_state.h"
#include "resident/shutdown_thread.h"

namespace quarvel::resident {

namespace {

using namespace platform::win;

// Strings of the resource module.
inline constexpr pm::ULONG kHelpItemMissingText = 4002;
inline constexpr pm::ULONG kMainBitmap = 301;

pm::MRESULT OnCreate(pm::HWND hwnd) {
  ShowDamagedProfileNotice();  // before the key definition dialog can save over it
  // A start by the session opens no dialog: the user has not asked for one.
  if (!HasLetter('d') && rpro() != 0 && !Resident().autostart) {
    // Posted rather than called, so the modal dialog does not open inside WM_CREATE, before the
    // window is complete.
    WinPostMsg(hwnd, pm::WM_COMMAND, kCmdDefineKeys, 0);
    WinPostMsg(hwnd, pm::UM_HELPPANEL, kFirstStartPanel, 0);
  }
  if (HasLetter('?')) WinPostMsg(hwnd, pm::UM_HELPPANEL, kGeneralHelpPanel, 0);
  // A result of 0 lets the creation go on, whether or not a notice was shown.
  return 0;
}

pm::MRESULT OnActivate(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  ResidentState& state = Resident();
  // The low half of mp1 is non-zero when the window gains activation; losing it must not bring the
  // frame back.
  if (mp2 == state.frame && pm::Short1FromMp(mp1) != 0) {
    pm::SWP swp{};
    WinQueryWindowPos(state.frame, &swp);
    if ((swp.fl & (pm::SWP_MINIMIZE | pm::SWP_HIDE)) != 0 && !HasLetter('n')) {
      WinPostMsg(hwnd, pm::UM_SHOWMAIN, 0, 0);
    }
  }
  // Cleared on every WM_ACTIVATE, also when activation is lost, so it has to come after the test
  // for 'n' above.
  state.startupLetters[0] = '\0';
  return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

pm::MRESULT OnCommand(pm::ULONG command) {
  ResidentState& state = Resident();
  switch (command) {
    case kCmdHide:
      WinShowWindow(state.frame, pm::kFalse);
      SetMainSwitchEntry(state.frame, state.caption, state.switchHandle, pm::SWL_NOTJUMPABLE,
                         pm::SWL_INVISIBLE);
      // Done after the frame is hidden, so the keyboard focus does not stay with a window the user
      // cannot see.
      FocusNextWindow(state.frame);
      break;
    case kCmdUsingHelp:
      if (state.help != 0) WinSendMsg(state.help, pm::HM_DISPLAY_HELP, 0, 0);
      break;
    case kCmdDefineKeys: DefineKeys(); break;
    case kCmdProduct: ShowProductInformation(); break;
    case kCmdViewKeys: ViewDefinitions(); break;
    default:
      break;
  }
  return 0;
}

pm::MRESULT OnPaint(pm::HWND hwnd) {
  const pm::HPS hps = WinBeginPaint(hwnd, 0, nullptr);
  pm::RECTL rect{};
  WinQueryWindowRect(hwnd, &rect);
  // Loaded at the client's present size on each paint and deleted below, so a resized window needs
  // no cached bitmap to be replaced.
  const pm::HBITMAP bitmap = GpiLoadBitmap(hps, Resident().resources, kMainBitmap,
                                           rect.xRight - rect.xLeft, rect.yTop - rect.yBottom);
  const pm::POINTL corner{rect.xLeft, rect.yBottom};
  WinDrawBitmap(hps, bitmap, nullptr, &corner, 0, 0, pm::DBM_NORMAL);
  GpiDeleteBitmap(bitmap);
  WinEndPaint(hps);
  return 0;
}

// Undoes kCmdHide: the frame is shown and restored, its entry can be jumped to again, and the
// client takes the focus.
pm::MRESULT OnShowMain() {
  ResidentState& state = Resident();
  // SWP_MOVE is not among the flags, so the two zeros are not used as a position; only the size
  // and the place in the window order are.
  WinSetWindowPos(state.frame, pm::HWND_TOP, 0, 0, state.restoreWidth, state.restoreHeight,
                  pm::SWP_RESTORE | pm::SWP_SHOW | pm::SWP_ZORDER | pm::SWP_SIZE);
  SetMainSwitchEntry(state.frame, state.caption, state.switchHandle, pm::SWL_JUMPABLE, pm::SWL_VISIBLE);
  WinSetFocus(pm::HWND_DESKTOP, state.client);
  return 0;
}

// Shows a string of the resource module in a box owned by the frame; the box opens even when
// loading fails, with whatever state.text held before.
void ShowString(pm::ULONG id, pm::ULONG style) {
  ResidentState& state = Resident();
  // A string that cannot be loaded leaves the text as it was.
  char loaded[kTextBytes];
  if (platform::WinLoadString(state.hab, state.resources, id, sizeof loaded, loaded) > 0) {
    // Copies the whole buffer, so state.text must have room for kTextBytes.
    std::memcpy(state.text, loaded, sizeof loaded);
  }
  WinMessageBox(pm::HWND_DESKTOP, state.frame, state.text, state.caption, 0, style);
}

}  // namespace

pm::MRESULT MainWindowProc(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  ResidentState& state = Resident();
  switch (msg) {
    case pm::WM_CREATE: return OnCreate(hwnd);
    case pm::WM_ACTIVATE: return OnActivate(hwnd, msg, mp1, mp2);
    case pm::WM_COMMAND:
      SetMessageBoxesShown(true);  // a command of the menus (the tray's too)
      return OnCommand(pm::Short1FromMp(mp1));
    case pm::WM_PAINT: return OnPaint(hwnd);
    case pm::HM_ERROR:
      if (state.help != 0) WinSendMsg(state.help, pm::HM_DISPLAY_HELP, kHelpErrorPanel, 0);
      return 0;
    case pm::HM_HELPSUBITEM_NOT_FOUND:
      ShowString(kHelpItemMissingText, pm::MB_ENTER | pm::MB_WARNING);
      return 0;
    // The help manager asks for a panel number, and the return value is the answer.
    case pm::HM_QUERY_KEYS_HELP: return kKeysHelpPanel;
    case pm::UM_SHOWMAIN:
      // The user asked for the window: from now on the program speaks in boxes again.
      SetMessageBoxesShown(true);
      return OnShowMain();
    case pm::UM_MESSAGE:
      ShowString(pm::Short1FromMp(mp1), pm::MB_OK | pm::MB_ERROR);
      return 0;
    case pm::UM_HELPPANEL:
      // The sender puts the panel number in mp1, and it goes on unchanged; without a help instance
      // the request is dropped.
      if (state.help != 0) WinSendMsg(state.help, pm::HM_DISPLAY_HELP, mp1, pm::HM_RESOURCEID);
      return 0;
    case pm::UM_SHUTDOWN:
      StartShutdownThread();
      return 0;
    default: return WinDefWindowProc(hwnd, msg, mp1, mp2);
  }
}

}  // namespace quarvel::resident
