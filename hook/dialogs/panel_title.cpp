#include "hook/dialogs/panel_title.h"

#include <cstring>

#include "platform/profile/profile.h"

namespace quarvel::dialogs::host {

bool ReadPanelTitle(char* work) {
  char value[kPanelTitleBytes];
  pm::ULONG length = kPanelTitleBytes;
  if (platform::PrfQueryProfileData(platform::HINI_PROFILE, "EMUPANEL", "szTit", value, &length) ==
      pm::kFalse) {
    return false;
  }
  std::size_t text = 0;
  while (text < length && value[text] != '\0') ++text;
  if (text == kPanelTitleBytes) {
    // No NUL in the bytes read: the stored title is longer than the field.
    text = kPanelTitleBytes - 1;
    while (text > 0 && (static_cast<unsigned char>(value[text]) & 0xC0) == 0x80) --text;
  }
  std::memcpy(work, value, text);
  work[text] = '\0';
  return true;
}

}  // namespace quarvel::dialogs::host
