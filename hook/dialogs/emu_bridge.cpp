#include "hook/dialogs/emu_bridge.h"

#include "platform/system/modules.h"

namespace quarvel::dialogs {

EmuBridge& Emu() {
  static EmuBridge bridge;
  return bridge;
}

void LoadEmuBridge() {
  EmuBridge& emu = Emu();
  emu.module = 0;
  emu.entry = nullptr;
  if (platform::DosLoadModule(emu.failName, sizeof emu.failName, "EMUBRIDGE", &emu.module) != platform::NO_ERROR) {
    emu.module = 0;
    return;
  }
  void* address = nullptr;
  if (platform::DosQueryProcAddr(emu.module, 0, "EMUCALL", &address) == platform::NO_ERROR) {
    emu.entry = reinterpret_cast<EmuCall>(address);
  }
}

void FreeEmuBridge() {
  EmuBridge& emu = Emu();
  if (emu.module != 0) platform::DosFreeModule(emu.module);
  emu.module = 0;
  emu.entry = nullptr;
}

}  // namespace quarvel::dialogs
