// Work the first window waits for that needs nothing from it, done on a thread of its own
// while the program installs its hook and builds the window.
#pragma once

namespace quarvel::platform::win {

// Starts reading the system's font list (the first text measured waits for it) and the
// list of Qt's image readers (the first image decoded waits for that), once the
// application exists. Qt guards both with its own locks: whoever comes second waits for
// the work or finds it done.
void StartWarmUp();

// Waits for the thread to end; WinTerminate calls it before the application goes.
void FinishWarmUp();

}  // namespace quarvel::platform::win
