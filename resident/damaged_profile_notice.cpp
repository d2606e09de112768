/*
 * Asks the profile layer whether the definition profile was damaged and, if so, tells the user in
 * one message box. The result picks one of three texts: too large, copy kept, or no copy made. The
 * text comes from the resource module or, failing that, from the built-in twin, and its numbered
 * places are then filled in. With no damage reported, nothing is shown.
 */
#include "resident/damaged_profile_notice.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "hook/engine/definition_profile.h"
#include "platform/profile/profile_damage.h"
#include "platform/system/modules.h"
#include "platform/win/message_box.h"
#include "resident/resident_state.h"

namespace quarvel::resident {

namespace {

inline constexpr pm::ULONG kDamagedText = 4060;
inline constexpr pm::ULONG kDamagedNoCopyText = 4061;
inline constexpr pm::ULONG kTooLargeText = 4062;

// Used when the resource module lacks the texts: the notice matters more than its wording.
constexpr const char* kBuiltInDamagedText =
    "The definition profile %1 could not be read whole: %2.\n\nIts original is kept as %3. "
    "Quarvel uses what it could read; saving the key definitions writes over the damaged lines.";
// Has no %3, so the empty copy name passed with it appears nowhere; the too-large text does the
// same.
constexpr const char* kBuiltInNoCopyText =
    "The definition profile %1 could not be read whole: %2.\n\nNo copy of it could be made. "
    "Quarvel uses what it could read; saving the key definitions writes over the damaged lines.";
constexpr const char* kBuiltInTooLargeText =
    "The definition profile %1 is too large to be read: %2.\n\nIt is left as it is, and no copy "
    "of it is made. Quarvel uses the definitions it had; the key definitions cannot be saved "
    "until the file is moved away.";

std::string FirstError(const platform::ProfileDamage& damage) {
  if (damage.diagnostics.empty()) return "errors";
  const platform::profile::Diagnostic& first = damage.diagnostics.front();
  if (first.line == 0) return first.message;
  return "line " + std::to_string(first.line) + ": " + first.message;
}

}  // namespace

void ShowDamagedProfileNotice() {
  try {
    const std::optional<platform::ProfileDamage> damage =
        platform::KeepDamagedProfile(engine::DefinitionProfilePath().c_str());
    if (!damage) return;
    ResidentState& state = Resident();
    const bool kept = !damage->badCopy.empty();
    // Size is tested before the copy: a file too large has no copy either, and would otherwise get
    // the no-copy text. The built-in choice below must keep this order.
    const pm::ULONG id = damage->tooLarge ? kTooLargeText : kept ? kDamagedText : kDamagedNoCopyText;
    char loaded[kTextBytes];
    const bool found = platform::WinLoadString(state.hab, state.resources, id, sizeof loaded, loaded) > 0;
    const char* text = found                ? loaded
                       : damage->tooLarge ? kBuiltInTooLargeText
                       : kept             ? kBuiltInDamagedText
                                          : kBuiltInNoCopyText;
    const std::string message = platform::FillNumbered(
        text, std::array{damage->file, FirstError(*damage), damage->badCopy});
    // The desktop is the owner because the main window is still being created.
    platform::win::WinMessageBox(pm::HWND_DESKTOP, pm::HWND_DESKTOP, message.c_str(), state.caption,
                                 0, pm::MB_OK | pm::MB_WARNING);
  } catch (...) {
    // Out of memory: the store's own report on standard error remains.
  }
}

}  // namespace quarvel::resident
