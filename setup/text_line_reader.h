// Reading a text file line by line in 256-byte pieces, as a text-mode stream would deliver
// them: a carriage return right before a line feed does not reach the line, whichever
// system wrote the file.
#pragma once

#include <cstddef>
#include <cstdio>

namespace quarvel::setup {

inline constexpr std::size_t kLineBytes = 256;

// Reads the next line into `line`: at most kLineBytes - 1 characters, through the line feed
// when it fits, NUL-terminated. A longer line is handed out in several pieces. Returns the
// number of characters read (a NUL inside the line counts), 0 at the end of the file.
std::size_t ReadTextLine(std::FILE* file, char (&line)[kLineBytes]);

}  // namespace quarvel::setup
