#include "hook/dialogs/view_dialog.h"

#include <cstring>
#include <optional>
#include <string>

#include "hook/dialogs/dialog_exports.h"
#include "hook/dialogs/print_worker.h"
#include "hook/dialogs/view_lines.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/switch_session.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/frame_window.h"
#include "platform/win/message_box.h"

namespace quarvel::dialogs {

namespace {

using namespace platform::win;
using engine::kNameBytes;

constexpr pm::ULONG kCaptionText = 4001;
// A print job has ended (posted by its thread).
constexpr pm::ULONG UM_PRINTED = pm::WM_USER + 1;

engine::Registration CurrentRegistration() {
  const engine::EngineLockGuard locked(engine::EngineLock());
  return engine::Engine().registration;
}

// A template without the list cannot show anything: it says so and the dialog ends.
pm::MRESULT GiveUpWithoutList(pm::HWND hwnd) {
  const engine::Registration registration = CurrentRegistration();
  // Texts of their own stand in for strings the resource module lacks.
  const auto load = [&registration](pm::ULONG id, const char* otherwise) {
    char text[kNameBytes * 2] = {};
    return platform::WinLoadString(registration.hab, registration.resources, id, sizeof text, text) > 0
               ? std::string(text)
               : std::string(otherwise);
  };
  const std::string caption = load(kCaptionText, "Quarvel");
  const std::string message = platform::FillFirst(
      load(kMissingListText, "The list of keys cannot be shown: control %u is missing."), "%u",
      std::to_string(view_control::kList));
  WinMessageBox(pm::HWND_DESKTOP, hwnd, message.c_str(), caption.c_str(), 0, pm::MB_OK | pm::MB_ERROR);
  WinDismissDlg(hwnd, 0);
  return 0;
}

pm::MRESULT FillList(pm::HWND hwnd) {
  if (WinWindowFromID(hwnd, view_control::kList) == 0) return GiveUpWithoutList(hwnd);
  const engine::EngineLockGuard locked(engine::EngineLock());
  const engine::Registration& registration = engine::Engine().registration;
  const StringLoader load = [&registration](pm::ULONG id, pm::LONG limit, char* buffer) {
    platform::WinLoadString(registration.hab, registration.resources, id, limit, buffer);
  };
  for (const ViewLine& line : BuildViewLines(engine::Engine().definitions, load)) {
    WinSendDlgItemMsg(hwnd, view_control::kList, pm::LM_INSERTITEM, pm::LIT_END,
                      reinterpret_cast<pm::MPARAM>(line.data()));
  }
  for (pm::USHORT button : {view_control::kClose, view_control::kPrint, view_control::kHelp}) {
    SubButton(hwnd, button);
  }
  return 0;
}

// The line's text, as the list holds it (at most 63 bytes).
ViewLine LineText(pm::HWND hwnd, pm::USHORT index) {
  ViewLine line{};
  WinSendDlgItemMsg(hwnd, view_control::kList, pm::LM_QUERYITEMTEXT,
                    pm::MpFrom2Short(index, static_cast<pm::USHORT>(kViewLineBytes)),
                    reinterpret_cast<pm::MPARAM>(line.data()));
  line[kViewLineBytes - 1] = '\0';
  return line;
}

void SwitchToSelected(pm::HWND hwnd) {
  const auto selected = static_cast<pm::USHORT>(
      WinSendDlgItemMsg(hwnd, view_control::kList, pm::LM_QUERYSELECTION, pm::LIT_FIRST, 0));
  if (selected == pm::LIT_NONE) {
    WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
    return;
  }
  ViewLine line = LineText(hwnd, selected);
  const engine::EngineLockGuard locked(engine::EngineLock());
  char* name = line.data() + (BoundNameOf(line.data()) - line.data());
  if (engine::SwitchSession(name, pm::WM_NULL, 0, pm::kFalse, pm::kFalse) == 0) {
    WinAlarm(pm::HWND_DESKTOP, pm::WA_WARNING);
  }
}

void ReportPrintFailure(pm::HWND hwnd, const std::string& why) {
  WinAlarm(pm::HWND_DESKTOP, pm::WA_ERROR);
  const engine::Registration registration = CurrentRegistration();
  char caption[kNameBytes] = {};
  char text[kNameBytes * 4] = {};
  platform::WinLoadString(registration.hab, registration.resources, kCaptionText, sizeof caption,
                          caption);
  platform::WinLoadString(registration.hab, registration.resources, kPrintFailedText,
                          sizeof text, text);
  const std::string message = std::string(text) + (why.empty() ? "" : "\n\n" + why);
  WinMessageBox(pm::HWND_DESKTOP, hwnd, message.c_str(), caption, 0, pm::MB_OK | pm::MB_ERROR);
}

// Hands every line, each followed by CR LF, to a print job of its own thread. The lines
// are the list's bytes, taken now; the dialog stays usable while the job runs, and Print
// waits for its end.
void PrintList(pm::HWND hwnd) {
  std::string text;
  const auto count = static_cast<pm::USHORT>(
      WinSendDlgItemMsg(hwnd, view_control::kList, pm::LM_QUERYITEMCOUNT, 0, 0));
  for (pm::USHORT i = 0; i < count; ++i) {
    const ViewLine line = LineText(hwnd, i);
    text.append(line.data(), std::strlen(line.data()));
    text.append("\r\n");
  }
  if (!StartPrintJob(hwnd, UM_PRINTED, std::move(text))) return;
  WinEnableWindow(WinWindowFromID(hwnd, view_control::kPrint), pm::kFalse);
}

void PrintEnded(pm::HWND hwnd) {
  const std::optional<PrintResult> result = TakePrintResult(hwnd);
  if (!result) return;
  WinEnableWindow(WinWindowFromID(hwnd, view_control::kPrint), pm::kTrue);
  if (!result->printed) {
    ReportPrintFailure(hwnd, result->error);
    return;
  }
  WinAlarm(pm::HWND_DESKTOP, pm::WA_NOTE);
}

}  // namespace

}  // namespace quarvel::dialogs

extern "C" quarvel::pm::MRESULT ViewDlg(quarvel::pm::HWND hwnd, quarvel::pm::ULONG msg,
                                        quarvel::pm::MPARAM mp1, quarvel::pm::MPARAM mp2) {
  using namespace quarvel;
  using namespace quarvel::dialogs;
  try {
    switch (msg) {
      case pm::WM_INITDLG:
        return FillList(hwnd);
      case pm::WM_CONTROL:
        if (pm::Short1FromMp(mp1) == view_control::kList && pm::Short2FromMp(mp1) == pm::LN_ENTER) {
          SwitchToSelected(hwnd);
        }
        return 0;
      case pm::WM_COMMAND:
        switch (pm::Short1FromMp(mp1)) {
          case view_control::kPrint:
            PrintList(hwnd);
            break;
          case view_control::kClose:
          case pm::DID_CANCEL:
            platform::win::WinDismissDlg(hwnd, 0);
            break;
          default:
            break;
        }
        return 0;
      case pm::WM_CLOSE:
        platform::win::WinDismissDlg(hwnd, 0);
        return 0;
      case UM_PRINTED: PrintEnded(hwnd); return 0;
      default:
        return platform::win::WinDefDlgProc(hwnd, msg, mp1, mp2);
    }
  } catch (...) {
    return 0;  // nothing may leave a C export; the dialog stays as it was
  }
}
