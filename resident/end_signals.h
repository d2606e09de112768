// SIGTERM, SIGINT and SIGHUP end the program as closing its window does: the handler only
// wakes the main thread, which posts WM_QUIT, so the end steps run as usual.
#pragma once

namespace quarvel::resident {

// Installs the handlers; on the main thread, after the window system has started.
void WatchEndSignals();

}  // namespace quarvel::resident
