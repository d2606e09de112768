// Reading a text file of assignments, setting options and imbeds.
#pragma once

#include <cstdio>
#include <string>

#include "setup/setup_context.h"

namespace quarvel::setup {

// How many text files can be open at once; an imbed beyond it is refused with an error line.
// A file that is already being read (one that imbeds itself, directly or through others) is
// refused too, with an error line, so that every file ends.
inline constexpr int kMaxImbedDepth = 16;

// Reads every line of `file`, named `name` in messages (left open for the caller to close)
// and, at its end, applies the setting options it held. Returns 1 when anything in it, or
// in a file it imbeds, changed the definitions, else 0. A line too long to be read is
// reported and skipped. When this file or one it imbeds cannot be read to its end, an error
// line names it, reading stops and context.textFileFailed is set: the run must not store
// what it read.
int ReadTextFile(SetupContext& context, std::FILE* file, const std::string& name);

}  // namespace quarvel::setup
