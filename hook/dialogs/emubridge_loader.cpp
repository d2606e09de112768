/*
 * Looks up the bridge library through the module search and returns its EMUCALL entry together
 * with the module that keeps the entry usable. A library without EMUCALL is freed at once, so a
 * null entry comes with module 0.
 */
#include "hook/dialogs/emubridge_loader.h"

#include "platform/system/modules.h"

namespace quarvel::dialogs {

EmuCallFunction LoadEmuBridge(pm::HMODULE* module) {
  *module = 0;
  char failed[32] = {};
  pm::HMODULE loaded = 0;
  if (platform::DosLoadModule(failed, sizeof failed, "EMUBRIDGE", &loaded) != platform::NO_ERROR) {
    return nullptr;
  }
  void* entry = nullptr;
  if (platform::DosQueryProcAddr(loaded, "EMUCALL", &entry) != platform::NO_ERROR) {
    platform::DosFreeModule(loaded);
    return nullptr;
  }
  *module = loaded;
  return reinterpret_cast<EmuCallFunction>(entry);
}

void FreeEmuBridge(pm::HMODULE module) {
  if (module != 0) platform::DosFreeModule(module);
}

}  // namespace quarvel::dialogs
