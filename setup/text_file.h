// Reading a text file of assignments, setting options and imbeds.
#pragma once

#include <cstdio>

#include "setup/setup_context.h"

namespace quarvel::setup {

// How many text files can be open at once; an imbed beyond it is refused with an error line.
// A file that is already being read (one that imbeds itself, directly or through others) is
// refused too, with an error line, so that every file ends.
inline constexpr int kMaxImbedDepth = 16;

// Reads every line of `file` (left open for the caller to close) and, at its end, applies
// the setting options it held. Returns 1 when anything in it, or in a file it imbeds,
// changed the definitions, else 0.
int ReadTextFile(SetupContext& context, std::FILE* file);

}  // namespace quarvel::setup
