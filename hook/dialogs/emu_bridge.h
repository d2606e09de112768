// The host terminal emulator's programming interface, libemubridge.so with its function
// EMUCALL, loaded while a key definition dialog is open. Without it no host session names
// are offered.
#pragma once

#include <cstdint>

#include "hook/engine/definition_set.h"
#include "platform/pm/pm_types.h"

namespace quarvel::dialogs {

// EMUCALL(function, data, length, return code).
using EmuCall = void (*)(std::uint16_t* function, std::uint8_t* data, std::uint16_t* length,
                         std::uint16_t* returnCode);

struct EmuBridge {
  pm::HMODULE module = 0;  // 0 when not loaded
  EmuCall entry = nullptr;  // null when not found
  char failName[engine::kNameBytes] = {};
};

// The one slot, used by the open dialog only.
EmuBridge& Emu();

// Loads EMUBRIDGE and finds EMUCALL; a failure leaves the entry null and is not reported.
void LoadEmuBridge();
// Frees it again; the slot is empty afterwards.
void FreeEmuBridge();

}  // namespace quarvel::dialogs
