// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the handler only
// wakes the main thread, which posts WM_QUIT, so the end steps run as usual. A WM_QUIT
// delivered while a message box or dialog runs (the damaged-profile notice at start) ends
// that loop and every one after it, so the program ends at whatever step it was.
#pragma once

namespace quarvel::resident {

// Installs the handlers; on the main thread, after the window system has started.
void WatchEndSignals();

// Whether an end signal has come since the handlers were installed: the start-up steps
// that run before the message loop stop there.
bool EndSignalled();

}  // namespace quarvel::resident
