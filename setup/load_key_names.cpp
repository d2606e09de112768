#include "setup/load_key_names.h"

#include "platform/system/modules.h"

namespace quarvel::setup {

bool LoadKeyNames(SetupContext& context) {
  char failName[32];
  if (platform::DosLoadModule(failName, sizeof failName, "QVRES", &context.resources) !=
      platform::NO_ERROR) {
    return false;
  }
  // The module stays loaded until the program ends; the names are the run's own copies.
  char name[256];
  for (int index = 0; index < engine::kKeyCount; ++index) {
    const pm::ULONG id = kKeyNameFirstId + static_cast<pm::ULONG>(index);
    if (platform::WinLoadString(0, context.resources, id, sizeof name, name) == 0) break;
    context.keyNames.Set(index, name);
  }
  return true;
}

}  // namespace quarvel::setup
