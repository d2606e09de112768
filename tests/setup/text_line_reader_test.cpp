#include "setup/text_line_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace quarvel::setup {
namespace {

std::vector<std::string> Pieces(const std::string& bytes) {
  std::FILE* file = ::fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "r");
  std::vector<std::string> pieces;
  char line[kLineBytes];
  while (ReadTextLine(file, line)) pieces.emplace_back(line);
  std::fclose(file);
  return pieces;
}

struct ReaderCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> pieces;
};

TEST(ReadTextLine, HandsOutLinesAsATextStreamWould) {
  const std::string a255(255, 'a');
  const ReaderCase cases[] = {
      {"CR LF becomes LF", "one\r\ntwo\r\n", {"one\n", "two\n"}},
      {"a lone CR stays", "a\rb\n\r", {"a\rb\n", "\r"}},
      {"last line without LF", "x\ny", {"x\n", "y"}},
      {"254 characters and CR LF fit one piece", std::string(254, 'a') + "\r\n",
       {std::string(254, 'a') + "\n"}},
      {"255 characters: the line feed comes alone", a255 + "\r\n", {a255, "\n"}},
      {"300 characters: 255, then the rest", std::string(300, 'b') + "\n",
       {std::string(255, 'b'), std::string(45, 'b') + "\n"}},
      {"a CR split from its LF by the piece size", std::string(254, 'c') + "\r\r\n",
       {std::string(254, 'c') + "\r", "\n"}},
      {"a NUL ends the text, not the file", std::string("a\0b\n\0\nc", 7), {"a", "", "c"}},
  };
  for (const ReaderCase& c : cases) EXPECT_EQ(Pieces(c.bytes), c.pieces) << c.name;
}

}  // namespace
}  // namespace quarvel::setup
