// Switching to a running program by the title of its switch-list entry.
#pragma once

#include "platform/pm/records.h"

namespace quarvel::engine {

// Chooses a switch-list entry whose title matches `name` (upper-cased in place), shows its
// window, posts `message` with `command` to it when `message` is not 0, and switches to
// it. With loopflag on and the active window already matching, the entry after the
// active one is chosen, wrapping to the first match. Entries that are invisible or not
// jumpable are passed over when skiphide is on; minimized or hidden windows when
// `skipMinimized` is set. Every window of the list is searched, however many there are.
// Returns 1 when it switched, 0 when nothing qualified. The caller holds the engine lock.
int SwitchSession(char* name, pm::ULONG message, pm::ULONG command, pm::BOOL skipMinimized,
                  pm::BOOL exact);

}  // namespace quarvel::engine
