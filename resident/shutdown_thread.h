// Shutting the system down without holding up the main window.
#pragma once

namespace quarvel::resident {

// Starts the shutdown (the platform's shutdown command, on a thread of its own) and
// returns at once. The session's end then ends this program through its message loop.
void StartShutdownThread();

}  // namespace quarvel::resident
