#include "resident/define_keys.h"

#include <cerrno>
#include <cstring>

#include "hook/dialogs/dialog_exports.h"
#include "hook/engine/definition_profile.h"
#include "hook/engine/qvhook.h"
#include "platform/system/boot_drive.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_window.h"
#include "platform/win/message_box.h"
#include "resident/program_entry.h"
#include "resident/resident_state.h"

namespace quarvel::resident {

using namespace platform::win;

std::string SaveFailedText(const char* format, const std::string& file, const std::string& reason) {
  // Filled in by hand: a text of the resource module is never a printf format.
  std::string text = format;
  std::size_t from = 0;
  for (const std::string* value : {&file, &reason}) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos) break;
    text.replace(at, 2, *value);
    from = at + value->size();
  }
  return text;
}

void DefineKeys() {
  ResidentState& state = Resident();
  // While the dialog edits the definitions in force, a profile changed on disk waits.
  ProfileReload* reload = DefinitionReload();
  if (reload != nullptr) reload->Hold();
  const pm::ULONG result =
      WinDlgBox(pm::HWND_DESKTOP, state.frame, &KeyDlg, state.resources, kKeyDialogTemplate, nullptr);
  // A dialog that could not be made has said so and changed nothing.
  if (result == 0 || result == pm::DID_ERROR) {
    if (reload != nullptr) reload->Resume();
    return;
  }
  errno = 0;
  const bool written = wpro() == 0;
  // What the user kept with OK stays in force, written or not: a change another program
  // made meanwhile does not replace it, and the program's own write is not read back.
  if (reload != nullptr) reload->ResumeAfterOwnWrite();
  if (written) return;
  const int error = errno;
  const std::string reason = error != 0 ? std::strerror(error) : "the file could not be written";
  const std::string file =
      platform::MapDrivePath(engine::DefinitionProfilePath()).value_or(engine::DefinitionProfilePath());
  char format[kTextBytes] = "The key definitions could not be saved in %s: %s.";
  platform::WinLoadString(state.hab, state.resources, kSaveFailedString, sizeof format, format);
  if (format[0] == '\0') std::strcpy(format, "The key definitions could not be saved in %s: %s.");
  const std::string text = SaveFailedText(format, file, reason);
  WinMessageBox(pm::HWND_DESKTOP, state.frame, text.c_str(), state.caption, 0, pm::MB_OK | pm::MB_ERROR);
}

}  // namespace quarvel::resident
