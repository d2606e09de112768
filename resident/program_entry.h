// The program's entry: start-up, message loop and end, in the order the program relies
// on (the hook is installed before the main window exists and released at the end).
#pragma once

#include "resident/hook_installer.h"
#include "resident/profile_reload.h"

namespace quarvel::resident {

// Runs the resident program; returns its exit code, which is always 0.
int RunQuarvel(int argc, const char* const* argv, HookInstaller& hook);

// The same in three parts, for tests that drive the main window between them. StartResident
// returns false when the program is to end at once (another copy was woken, or the
// modules could not be loaded); FinishResident runs the end steps either way.
bool StartResident(int argc, const char* const* argv, HookInstaller& hook);
void FinishResident(HookInstaller& hook);

// The live reload of the profile while the program runs; null before the start, after the
// end, and when the profile cannot be watched. The key definition dialog holds it.
ProfileReload* DefinitionReload();

}  // namespace quarvel::resident
