/*
 * Builds the switch-list entry of the main window from scratch for both adding and changing it, so
 * a change replaces the title, the jump flag and the visibility together. The handle returned on
 * adding is what later changes need. Passing on the focus is separate and touches no entry.
 */
#include "resident/main_switch_entry.h"

#include <cstring>

#include "platform/win/frame_window.h"
#include "platform/win/switch_entry.h"
#include "platform/win/window_pos.h"

namespace quarvel::resident {

namespace {

using namespace platform::win;

pm::SWCNTRL MakeEntry(pm::HWND frame, pm::HPOINTER icon, const char* title, pm::ULONG jump,
                      pm::ULONG visibility) {
  // The braces zero the entry, which gives the copied title its terminator: of a 70-byte title, 63
  // bytes are kept and the last stays 0.
  pm::SWCNTRL entry{};
  entry.hwnd = frame;
  entry.iconWindow = icon;
  entry.programHandle = 0;
  WinQueryWindowProcess(frame, &entry.processId, nullptr);
  entry.sessionId = 0;
  entry.uchVisibility = visibility;
  entry.fbJump = jump;
  // The first 63 characters, zero-padded to 64 bytes.
  const char* text = title == nullptr ? "" : title;
  std::memcpy(entry.szSwtitle, text, strnlen(text, pm::kSwitchTitleBytes - 1));
  entry.programType = 0;
  return entry;
}

}  // namespace

pm::HSWITCH AddMainSwitchEntry(pm::HWND frame, pm::HPOINTER icon, const char* title) {
  const pm::SWCNTRL entry = MakeEntry(frame, icon, title, pm::SWL_JUMPABLE, pm::SWL_VISIBLE);
  return WinAddSwitchEntry(&entry);
}

void SetMainSwitchEntry(pm::HWND frame, const char* title, pm::HSWITCH hswitch, pm::ULONG jump,
                        pm::ULONG visibility) {
  const pm::SWCNTRL entry = MakeEntry(frame, 0, title, jump, visibility);
  WinChangeSwitchEntry(hswitch, &entry);
}

void FocusNextWindow(pm::HWND frame) {
  const pm::HWND next = WinQueryWindow(frame, pm::QW_NEXT);
  // With no window behind the frame, the focus is left alone.
  if (next == 0) return;
  const pm::HWND client = WinWindowFromID(next, pm::FID_CLIENT);
  WinSetFocus(pm::HWND_DESKTOP, client != 0 ? client : next);
}

}  // namespace quarvel::resident
