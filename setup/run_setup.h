// One run of the configurator, from the argument scan to the exit code.
#pragma once

#include <cstdio>

#include "setup/setup_context.h"

namespace quarvel::setup {

// Runs with the given argument vector (argument 0, the program's name, is not looked at),
// printing to `out` and opening text files with `openTextFile`. Returns the exit code: 0
// when the profile was written, else 255.
int RunSetup(int count, const char* const* arguments, std::FILE* out,
             TextFileOpener openTextFile = OpenTextFileForReading);

}  // namespace quarvel::setup
