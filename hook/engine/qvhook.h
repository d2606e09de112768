// The C exports of libqvhook.so.
#pragma once

#include <cstdint>

#include "platform/pm/records.h"

extern "C" {

// The input hook: 1 (TRUE) consumes the message, 0 passes it to the application.
// `removing` is not looked at.
quarvel::pm::BOOL HotKeyHook(quarvel::pm::HAB hab, quarvel::pm::QMSG* message,
                             quarvel::pm::ULONG removing);

// Registers the main window, its anchor block and the resource module. Returns 222.
std::int32_t HotSetHwnd(quarvel::pm::HWND mainWindow, quarvel::pm::HAB hab,
                        quarvel::pm::HMODULE resources);

// Reads the definition profile into the shared definitions. 0: complete; 1: an item was
// missing.
std::int32_t rpro();

// Writes the shared definitions to the profile. 0: written; 1: the profile could not be
// written.
std::int32_t wpro();

}  // extern "C"
