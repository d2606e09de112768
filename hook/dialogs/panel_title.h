// The emulator's panel title: a name the emulator keeps in the profiles (application
// EMUPANEL, key szTit), offered as a toggle-ring name beside its host sessions.
#pragma once

#include <cstddef>

namespace quarvel::dialogs::host {

inline constexpr std::size_t kPanelTitleBytes = 32;

// Reads the title from the user profile, else the system profile, into `work` (at least
// kPanelTitleBytes bytes) as a NUL-terminated text, unchanged otherwise. A stored value of
// 32 bytes or more is cut to at most 31, never inside a UTF-8 character. False (and `work`
// untouched) when neither profile holds it.
bool ReadPanelTitle(char* work);

}  // namespace quarvel::dialogs::host
