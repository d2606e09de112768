// Switching to a running program by the title of its switch-list entry.
#pragma once

#include "platform/pm/records.h"

namespace quarvel::engine {

// Chooses a switch-list entry whose title matches `name` (upper-cased in place), shows its
// window, posts `message` with `command` to it when `message` is not 0, and switches to
// it. With loopflag on and the active window already matching, the entry after the
// active one is chosen, wrapping to the first match. Entries that are invisible or not
// jumpable are passed over when skiphide is on; minimized or hidden windows when
// `skipMinimized` is set. Returns 1 when it switched, 0 when nothing qualified.
// The caller holds the engine lock.
int SwitchSession(char* name, pm::ULONG message, pm::ULONG command, pm::BOOL skipMinimized,
                  pm::BOOL exact);

// Reads the switch list into the shared buffer (at most 256 entries), every title
// NUL-terminated. Returns the number of entries.
pm::ULONG FetchSwitchList();

// Copies the active window's switch-entry title into `title` (84 bytes, zero-filled) and
// upper-cases it, using `entry` as the record. A window without an entry has an empty title.
void QueryActiveTitle(pm::SWCNTRL& entry, char* title, pm::HSWITCH* activeHandle);

}  // namespace quarvel::engine
