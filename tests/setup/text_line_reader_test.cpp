/*
 * Checks how ReadTextLine cuts a stream into lines, with in-memory files for input. Lines() reads
 * until kEnd and turns each refused line into a marker, so a case can compare the whole sequence
 * and show that reading resumes at the right place after an overlong line.
 */
#include "setup/text_line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quarvel::setup {
namespace {

constexpr std::size_t kLongest = kLineBytes - 1;  // characters a line may hold, its LF aside

// Each line as read, with "<too long>" for a line that could not be taken.
std::vector<std::string> Lines(const std::string& bytes) {
  // The explicit size lets NUL bytes through; the cast is harmless as mode "r" never writes.
  std::FILE* file = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  std::vector<std::string> lines;
  char line[kLineBytes];
  for (LineStatus status; (status = ReadTextLine(file, line)) != LineStatus::kEnd;) {
    // Taken as a C string, so the text stops at a NUL: "a\0b\n" gives "a".
    lines.emplace_back(status == LineStatus::kTooLong ? "<too long>" : line);
  }
  std::fclose(file);
  return lines;
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(ReadTextLine, HandsOutLinesAsATextStreamWould) {
  // Fills the buffer but for its closing NUL. A following LF has no room, so it is consumed and
  // dropped rather than read as an empty line.
  const std::string full(kLongest, 'a');
  const ReaderCase cases[] = {
      {"CR LF becomes LF", "one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"a lone CR stays", "a\rb\n\r", {"a\rb\n", "\r"}},
      {"last line without LF", "x\ny", {"x\n", "y"}},
      {"the longest listing line is one line", std::string(287, 'b') + "\n",
       {std::string(287, 'b') + "\n"}},
      {"the longest line and its CR LF", full.substr(1) + "\r\n", {full.substr(1) + "\n"}},
      {"a full buffer followed by its line end", full + "\nnext\n", {full, "next\n"}},
      {"a full buffer followed by CR LF", full + "\r\nnext\n", {full, "next\n"}},
      {"a full buffer at the end of the file", full, {full}},
      {"one character more is refused whole", full + "x\nnext\n", {"<too long>", "next\n"}},
      {"a refused line at the end of the file", "a\n" + full + "xyz", {"a\n", "<too long>"}},
      {"a NUL ends the text, not the file", std::string("a\0b\n\0\nc", 7), {"a", "", "c"}},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(Lines(c.bytes), c.lines) << c.name;
}

}  // namespace
}  // namespace quarvel::setup
