#include "setup/text_line_reader.h"

#include <cstring>

namespace quarvel::setup {

namespace {

// After a line that filled the buffer without its line feed: whether only its line end
// (LF, or CR LF) or the end of the file follows. Anything else means the line goes on; the
// rest of it is then skipped.
bool OnlyLineEndFollows(std::FILE* file) {
  int next = getc_unlocked(file);
  if (next == '\r') {
    const int after = getc_unlocked(file);
    if (after == '\n' || after == EOF) return true;
    next = after;
  }
  if (next == '\n' || next == EOF) return true;
  while (next != '\n' && next != EOF) next = getc_unlocked(file);
  return false;
}

}  // namespace

LineStatus ReadTextLine(std::FILE* file, char (&line)[kLineBytes]) {
  if (fgets_unlocked(line, kLineBytes, file) == nullptr) {
    line[0] = '\0';
    return LineStatus::kEnd;
  }
  // A piece ends at its first line feed, so only its last CR can precede one.
  const std::size_t length = std::strlen(line);
  if (length >= 2 && line[length - 2] == '\r' && line[length - 1] == '\n') {
    line[length - 2] = '\n';
    line[length - 1] = '\0';
    return LineStatus::kLine;
  }
  if (length < kLineBytes - 1 || line[length - 1] == '\n') return LineStatus::kLine;
  // A full buffer: the line fits when its line end comes next. A CR at the buffer's end
  // belongs to that line end when an LF follows.
  if (line[length - 1] == '\r') {
    const int next = getc_unlocked(file);
    if (next == '\n' || next == EOF) {
      line[length - 1] = next == '\n' ? '\n' : '\r';
      return LineStatus::kLine;
    }
    ungetc(next, file);
  }
  if (OnlyLineEndFollows(file)) return LineStatus::kLine;
  line[0] = '\0';
  return LineStatus::kTooLong;
}

}  // namespace quarvel::setup
