#include "setup/text_line_reader.h"

namespace quarvel::setup {

namespace {

// One character of the file as a text-mode stream delivers it: CR LF becomes LF.
int NextTextChar(std::FILE* file) {
  const int c = getc_unlocked(file);
  if (c != '\r') return c;
  const int next = getc_unlocked(file);
  if (next == '\n') return '\n';
  if (next != EOF) ungetc(next, file);
  return '\r';
}

}  // namespace

std::size_t ReadTextLine(std::FILE* file, char (&line)[kLineBytes]) {
  std::size_t length = 0;
  while (length < kLineBytes - 1) {
    const int c = NextTextChar(file);
    if (c == EOF) break;
    line[length++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  line[length] = '\0';
  return length;
}

}  // namespace quarvel::setup
