/*
 * Stores a switch-list entry in the frame's own data and passes its visibility and jump flags to
 * the X11 window. An entry must be added before it can be changed or queried, and it has no
 * separate removal here. The title is stored but not sent on.
 */
#include "platform/win/switch_entry.h"

#include "platform/win/frame_window.h"
#include "platform/win/window_table.h"
#include "platform/win/x11_window.h"

namespace quarvel::platform::win {

namespace {

inline constexpr pm::ULONG kInvalidHandle = 6;

// Null both for an unknown window and for one that is not a frame.
FrameData* FrameDataOf(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  return window == nullptr || window->frame == nullptr ? nullptr : window->frame.get();
}

// Callers check the frame with FrameDataOf first, as the window is used without a test.
void Apply(pm::HWND frame, const pm::SWCNTRL& entry) {
  Window* window = FindWindow(frame);
  x11::SetSkipStates(window->widget, entry.uchVisibility != pm::SWL_VISIBLE,
                     entry.fbJump != pm::SWL_JUMPABLE);
}

}  // namespace

pm::HSWITCH WinAddSwitchEntry(const pm::SWCNTRL* entry) {
  if (entry == nullptr) return 0;
  FrameData* data = FrameDataOf(entry->hwnd);
  if (data == nullptr) return 0;
  data->hasSwitchEntry = true;
  data->switchEntry = *entry;
  // Guarantees a terminated title; one that fills the buffer loses its last byte.
  data->switchEntry.szSwtitle[pm::kSwitchTitleBytes - 1] = '\0';
  Apply(entry->hwnd, data->switchEntry);
  return entry->hwnd;
}

pm::ULONG WinChangeSwitchEntry(pm::HSWITCH hswitch, const pm::SWCNTRL* entry) {
  FrameData* data = FrameDataOf(hswitch);
  if (entry == nullptr || data == nullptr || !data->hasSwitchEntry) return kInvalidHandle;
  data->switchEntry = *entry;
  data->switchEntry.hwnd = hswitch;  // the entry stays the frame's
  data->switchEntry.szSwtitle[pm::kSwitchTitleBytes - 1] = '\0';
  Apply(hswitch, data->switchEntry);
  return 0;
}

pm::ULONG WinQuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  FrameData* data = FrameDataOf(hswitch);
  if (entry == nullptr || data == nullptr || !data->hasSwitchEntry) return kInvalidHandle;
  *entry = data->switchEntry;
  return 0;
}

}  // namespace quarvel::platform::win
