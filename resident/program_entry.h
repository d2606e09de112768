// The program's entry: start-up, message loop and end, in the order the program relies
// on (the hook is installed before the main window exists and released at the end).
#pragma once

#include "resident/hook_installer.h"

namespace quarvel::resident {

// Runs the resident program; returns its exit code, which is always 0.
int RunQuarvel(int argc, const char* const* argv, HookInstaller& hook);

}  // namespace quarvel::resident
