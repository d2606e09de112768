// Reading a text file line by line, as a text-mode stream would deliver the lines: a
// carriage return right before a line feed does not reach the line, whichever system wrote
// the file.
#pragma once

#include <cstddef>
#include <cstdio>

namespace quarvel::setup {

// The longest line is kLineBytes - 1 characters, its line feed aside: room for every line
// the definitions listing prints (the longest, a session name of 83 escaped control
// characters, has 287), so that a saved listing reads back whole.
inline constexpr std::size_t kLineBytes = 1024;

enum class LineStatus {
  kLine,     // `line` holds the next line
  kTooLong,  // the next line was longer than a line may be; it was skipped whole
  kEnd,      // no more lines: the end of the file, or a read error (see std::ferror)
};

// Reads the next line into `line`, NUL-terminated, with its line feed when it fits. The
// line's text is what comes before its first NUL.
LineStatus ReadTextLine(std::FILE* file, char (&line)[kLineBytes]);

}  // namespace quarvel::setup
