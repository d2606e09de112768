// The end of the X server as a clean end of the program. Qt's X11 back end ends the
// process with exit(1) when its connection to the server breaks, from wherever the
// program happens to be; a program that registers its end steps here has them run from
// that exit instead, and the process then ends with 0.
#pragma once

namespace quarvel::platform::win {

// From now on, an exit while the display connection is broken runs `endSteps` once and
// ends the process with 0. Call after WinInitialize; does nothing off X11.
void WhenDisplayIsLost(void (*endSteps)());

// Stops watching; call before WinTerminate, after which the connection is gone.
void StopWatchingDisplay();

}  // namespace quarvel::platform::win
