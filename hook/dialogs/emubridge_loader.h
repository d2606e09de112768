// Loading the emulator bridge (emubridge.h) by the module search, never from the current
// folder.
#pragma once

#include "hook/dialogs/emubridge.h"
#include "platform/pm/pm_types.h"

namespace quarvel::dialogs {

// Loads EMUBRIDGE and finds its EMUCALL. Returns the entry, with the module in *module;
// null (and *module 0) when there is no bridge or it exports no EMUCALL.
EmuCallFunction LoadEmuBridge(pm::HMODULE* module);

// Releases a module from LoadEmuBridge (0: nothing to do).
void FreeEmuBridge(pm::HMODULE module);

}  // namespace quarvel::dialogs
