#include "resident/refusal_notice.h"

#include <QTimer>
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/system/modules.h"
#include "platform/win/message_box.h"
#include "resident/resident_state.h"

namespace quarvel::resident {

namespace {

inline constexpr pm::ULONG kRefusedOnLineString = 4120;
inline constexpr pm::ULONG kRefusedString = 4121;
// The box's window id, by which it is closed again.
inline constexpr pm::ULONG kRefusalBoxId = kRefusedString;

struct Notice {
  std::optional<ProfileRefusal> waiting;  // not shown yet
  bool showing = false;
};

Notice& TheNotice() {
  static Notice notice;
  return notice;
}

// "%1" in `text` becomes `file`, "%2" `line`, "%3" `reason` (texts from the resource
// module are never used as printf formats).
std::string FillIn(std::string_view text, const ProfileRefusal& refusal) {
  return platform::FillNumbered(
      text, std::array{refusal.file, std::to_string(refusal.line), refusal.reason});
}

void ShowBox(const ProfileRefusal& refusal) {
  ResidentState& state = Resident();
  char text[kTextBytes];
  const pm::ULONG id = refusal.line > 0 ? kRefusedOnLineString : kRefusedString;
  std::string message;
  if (platform::WinLoadString(state.hab, state.resources, id, sizeof text, text) > 0) {
    message = FillIn(text, refusal);
  } else {
    message = refusal.file + ": " + refusal.reason;
  }
  platform::win::WinMessageBox(pm::HWND_DESKTOP, state.frame, message.c_str(), state.caption,
                               kRefusalBoxId, pm::MB_OK | pm::MB_WARNING);
}

// Shows the waiting refusals one after the other. Runs from the event loop; the box runs
// its own, in which the profile may be checked again.
void ShowWaiting() {
  Notice& notice = TheNotice();
  if (notice.showing) return;
  notice.showing = true;
  while (notice.waiting) {
    const ProfileRefusal refusal = std::move(*notice.waiting);
    notice.waiting.reset();
    ShowBox(refusal);
  }
  notice.showing = false;
}

}  // namespace

void NoteRefusal(const ProfileRefusal& refusal) {
  std::fprintf(stderr, "quarvel: %s:%zu: %s: not taken\n", refusal.file.c_str(), refusal.line,
               refusal.reason.c_str());
  Notice& notice = TheNotice();
  const bool queued = notice.waiting.has_value();
  notice.waiting = refusal;
  if (notice.showing) {
    platform::win::WinDismissMessageBox(Resident().frame, kRefusalBoxId);
  } else if (!queued) {
    QTimer::singleShot(0, &ShowWaiting);
  }
}

void ClearRefusal() {
  Notice& notice = TheNotice();
  notice.waiting.reset();
  if (notice.showing) platform::win::WinDismissMessageBox(Resident().frame, kRefusalBoxId);
}

}  // namespace quarvel::resident
