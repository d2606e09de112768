/*
 * Checks the two directions of the control character escapes against each other. EscapeControls
 * writes a control character as a backslash and two decimal digits, and UnescapeControls turns
 * such numbers back into characters, with the odd inputs pinned down case by case.
 */
#include "setup/control_escapes.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel::setup {
namespace {

struct UnescapeCase {
  const char* name;
  std::string word;
  std::string copy;
};

// The number is read as far as its digits go, yet only two characters after the backslash are
// consumed: \123 gives character 123, "{", and the 3 is copied again. A value of zero or less
// leaves the backslash as text.
TEST(UnescapeControls, ReadsBackslashNumbers) {
  const UnescapeCase cases[] = {
      {"two digits", "a\\09b", "a\tb"},
      {"escape character", "\\27[", "\x1b["},
      {"zero stays a backslash", "\\00x", "\\00x"},
      {"a letter stays a backslash", "\\xy", "\\xy"},
      {"a backslash at the end stays", "ab\\", "ab\\"},
      {"one digit swallows the next character", "\\5B", "\x05"},
      {"three digits keep the third", "\\123", "{3"},
      {"leading blank and sign are part of the number", "\\ 7x\\+8y", "\x07x\x08y"},
      {"a negative number stays a backslash", "\\-5", "\\-5"},
      {"only the low eight bits count", "\\321", "A1"},  // 321 = 0x141
      {"a huge number saturates without overflow", "\\99999999999999999999", std::string("\xff") + std::string(18, '9')},
      {"a number at the very end does not read past it", "a\\7", "a\x07"},
      {"codes above 127 are copied", "\xe9\\09", "\xe9\t"},
  };
  for (const UnescapeCase& c : cases) EXPECT_EQ(UnescapeControls(c.word), c.copy) << c.name;
}

TEST(EscapeControls, WritesEveryControlCharacterAsTwoDigitsAndReadsBack) {
  EXPECT_EQ(EscapeControls("A\tB\x1b\x01"), "A\\09B\\27\\01");
  EXPECT_EQ(EscapeControls("100% \xe9"), "100% \xe9");
  // NUL is left out, since \00 is not turned back.
  for (char c = 1; c < 32; ++c) {
    const std::string name = std::string("X") + c + "Y";
    EXPECT_EQ(UnescapeControls(EscapeControls(name)), name) << int(c);
  }
  // 83 control characters: three times as long, nothing lost.
  EXPECT_EQ(EscapeControls(std::string(83, '\x1f')).size(), 249u);
}

}  // namespace
}  // namespace quarvel::setup
