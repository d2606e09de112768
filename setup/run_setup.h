// One run of the configurator, from the argument scan to the exit code.
#pragma once

#include <cstdio>

namespace quarvel::setup {

// Runs with the given argument vector (argument 0, the program's name, is not looked at),
// printing to `out`. Returns the exit code: 0 when the profile was written, else 255.
int RunSetup(int count, const char* const* arguments, std::FILE* out);

}  // namespace quarvel::setup
