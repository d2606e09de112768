// The C exports of libqvhook.so.
#pragma once

#include <cstdint>

#include "platform/pm/records.h"

extern "C" {

// The input hook: 1 (TRUE) consumes the message, 0 passes it to the application.
// `removing` is not looked at.
quarvel::pm::BOOL HotKeyHook(quarvel::pm::HAB hab, quarvel::pm::QMSG* message,
                             quarvel::pm::ULONG removing);

// Told the verdict of a key message (1 consumed, 0 passed on) once it is decided.
typedef void (*HotKeyVerdict)(void* context, quarvel::pm::BOOL consumed);

// The input hook for an input layer that answers the window system before the press is
// carried out (an X11 sync grab thaws the keyboard with its verdict): decides the message
// as HotKeyHook does, calls `verdict` exactly once with the result (also for messages that
// are not looked at), and only then carries the press out. `verdict` runs with the engine
// lock held: it must not wait, nor call into the engine. Returns the same result.
quarvel::pm::BOOL HotKeyHookVerdict(quarvel::pm::HAB hab, quarvel::pm::QMSG* message,
                                    quarvel::pm::ULONG removing, HotKeyVerdict verdict,
                                    void* context);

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
