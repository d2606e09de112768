#include "resident/define_keys.h"

#include <string>
#include <vector>

#include "hook/dialogs/dialog_exports.h"
#include "hook/dialogs/key_dialog_result.h"
#include "hook/engine/definition_profile.h"
#include "hook/engine/definition_save.h"
#include "platform/system/boot_drive.h"
#include "platform/system/modules.h"
#include "platform/win/dialog_window.h"
#include "platform/win/message_box.h"
#include "resident/program_entry.h"
#include "resident/resident_state.h"

namespace quarvel::resident {

using namespace platform::win;

namespace {

using Kind = engine::MergeConflict::Kind;

inline constexpr pm::ULONG kKeptYoursString = 4023;
inline constexpr pm::ULONG kMoreString = 4028;
inline constexpr pm::ULONG kFirstKeyName = 6000;
inline constexpr pm::ULONG kFirstSlotLabel = 5012;
// A message box names this many definitions at most, then counts the rest.
inline constexpr std::size_t kMostNamed = 20;

std::string Loaded(pm::ULONG id, const char* builtIn) {
  const ResidentState& state = Resident();
  char text[kTextBytes];
  if (platform::WinLoadString(state.hab, state.resources, id, sizeof text, text) > 0) return text;
  return builtIn;
}

// The definition as the dialog names it: the key, the session slot, the option.
std::string NameOf(const engine::MergeConflict& conflict) {
  switch (conflict.kind) {
    case Kind::kKey:
      return Loaded(kFirstKeyName + static_cast<pm::ULONG>(conflict.index),
                    ("key " + std::to_string(conflict.index)).c_str());
    case Kind::kSessionSlot:
      return Loaded(kFirstSlotLabel + static_cast<pm::ULONG>(conflict.index),
                    ("Session slot " + std::to_string(conflict.index + 1)).c_str());
    case Kind::kToggleRing: return Loaded(kToggleRingString, "Toggle sessions");
    case Kind::kLoop: return Loaded(kLoopString, "Cycle through the windows of one name");
    case Kind::kSkipHidden: return Loaded(kSkipHiddenString, "Bypass hidden windows");
    case Kind::kSkipMinimized: return Loaded(kSkipMinimizedString, "Skip minimized toggle sessions");
  }
  return {};
}

void TellKeptYours(const std::vector<engine::MergeConflict>& conflicts) {
  std::string names;
  for (std::size_t i = 0; i < conflicts.size() && i < kMostNamed; ++i) {
    if (i > 0) names += ", ";
    names += NameOf(conflicts[i]);
  }
  if (conflicts.size() > kMostNamed) {
    names += " " + platform::FillFirst(Loaded(kMoreString, "and %u more"), "%u",
                                       std::to_string(conflicts.size() - kMostNamed));
  }
  const std::string text = platform::FillFirst(
      Loaded(kKeptYoursString,
             "The key definitions were saved, with the changes another program made "
             "meanwhile. Where it changed the same definitions as you, your choices were "
             "kept: %s."),
      "%s", names);
  const ResidentState& state = Resident();
  WinMessageBox(pm::HWND_DESKTOP, state.frame, text.c_str(), state.caption, 0,
                pm::MB_OK | pm::MB_WARNING);
}

void TellNotSaved(const std::string& reason) {
  const ResidentState& state = Resident();
  const std::string file =
      platform::MapDrivePath(engine::DefinitionProfilePath()).value_or(engine::DefinitionProfilePath());
  const std::string format =
      Loaded(kSaveFailedString, "The key definitions could not be saved in %s: %s.");
  const std::string text = SaveFailedText(format.c_str(), file, reason);
  WinMessageBox(pm::HWND_DESKTOP, state.frame, text.c_str(), state.caption, 0, pm::MB_OK | pm::MB_ERROR);
}

}  // namespace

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
  // What the user changed in the dialog goes over the profile as it is now: a change
  // another program made meanwhile stays, in the file and in force.
  const engine::DefinitionSet openedWith = dialogs::KeyDialogOpenedWith();
  const engine::DefinitionSet base = reload != nullptr ? reload->MergeBase(openedWith) : openedWith;
  const engine::SaveResult saved = engine::SaveDefinitionsOver(base);
  const bool ok = saved.status == engine::SaveResult::Status::kSaved;
  // Unsaved, what the user kept with OK stays in force, also over later changes.
  if (reload != nullptr) reload->ResumeAfterSave(ok, base);
  if (!ok) {
    TellNotSaved(saved.reason);
  } else if (!saved.conflicts.empty()) {
    TellKeptYours(saved.conflicts);
  }
}

}  // namespace quarvel::resident
