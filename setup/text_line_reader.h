// Reading a text file line by line in 256-byte pieces, as a text-mode stream would deliver
// them: a carriage return right before a line feed does not reach the line, whichever
// system wrote the file.
#pragma once

#include <cstddef>
#include <cstdio>

namespace quarvel::setup {

inline constexpr std::size_t kLineBytes = 256;

// Reads the next line into `line`: at most kLineBytes - 1 characters, through the line feed
// when it fits, NUL-terminated; a longer line is handed out in several pieces. The line's
// text is what comes before its first NUL. Returns false at the end of the file.
bool ReadTextLine(std::FILE* file, char (&line)[kLineBytes]);

}  // namespace quarvel::setup
