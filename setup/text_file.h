// Reading a text file of assignments, setting options and imbeds.
#pragma once

#include <cstdio>

#include "setup/setup_context.h"

namespace quarvel::setup {

// How many text files can be open at once: a file that imbeds itself, directly or through
// others, stops there with an error line instead of running out of open files.
inline constexpr int kMaxImbedDepth = 16;

// Reads every line of `file` (left open for the caller to close) and, at its end, applies
// the setting options it held. Returns 1 when anything in it, or in a file it imbeds,
// changed the definitions, else 0.
int ReadTextFile(SetupContext& context, std::FILE* file);

}  // namespace quarvel::setup
