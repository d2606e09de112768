#include "setup/text_line_reader.h"

#include <cstring>

namespace quarvel::setup {

bool ReadTextLine(std::FILE* file, char (&line)[kLineBytes]) {
  if (fgets_unlocked(line, kLineBytes, file) == nullptr) {
    line[0] = '\0';
    return false;
  }
  // A piece ends at its first line feed, so only its last CR can precede one.
  const std::size_t length = std::strlen(line);
  if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
    line[length - 2] = '\n';
    line[length - 1] = '\0';
  } else if (length == kLineBytes - 1 && line[length - 1] == '\r') {
    // A full piece ending in CR: with the LF that follows, they are one line end, which a
    // text-mode stream would have delivered in this piece.
    const int next = getc_unlocked(file);
    if (next == '\n') line[length - 1] = '\n';
    else if (next != EOF) ungetc(next, file);
  }
  return true;
}

}  // namespace quarvel::setup
