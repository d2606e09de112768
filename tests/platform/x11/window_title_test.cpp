// Window titles into the 64-byte switch title: cut on a character boundary, Latin-1
// converted, hostile bytes kept inside the field.
#include <gtest/gtest.h>

#include <string>

#include "platform/desktop/x11/window_title.h"

namespace quarvel::platform::x11 {
namespace {

// Runs CopyTitle on a field with eight guard bytes behind it, first over a table of exact outcomes
// for whole, cut and converted titles, then over long runs of invalid bytes where mainly the
// length counts. Each call goes through Copy, which checks the guard and the terminator before it
// returns the text up to the first NUL.
std::string Copy(std::string_view property, TitleEncoding encoding, std::size_t bytes = 64) {
  std::string field(bytes + 8, '#');  // guard bytes past the field
  CopyTitle(property, encoding, field.data(), bytes);
  EXPECT_EQ(field.substr(bytes), std::string(8, '#')) << "wrote past the field";
  EXPECT_EQ(field[bytes - 1], '\0') << "the field is always terminated";
  return std::string(field.c_str());
}

struct TitleCase {
  const char* what;
  std::string property;
  TitleEncoding encoding;
  std::string expected;
};

TEST(WindowTitle, CopiesAndCuts) {
  // A 64-byte field holds 63 bytes of text. After 62 letters a two-byte character would need the
  // 63rd and 64th, so it is dropped whole and 62 remain.
  const std::string a62(62, 'a');
  const std::string a63(63, 'a');
  const TitleCase cases[] = {
      {"short", "Editor", TitleEncoding::Utf8, "Editor"},
      {"exactly 63 bytes", a63, TitleEncoding::Utf8, a63},
      {"cut at 63", a63 + "bcd", TitleEncoding::Utf8, a63},
      {"no split of a 2-byte character", a62 + "\xc3\xa9", TitleEncoding::Utf8, a62},
      {"no split of a 4-byte character", std::string(61, 'a') + "\xf0\x9f\x98\x80",
       TitleEncoding::Utf8, std::string(61, 'a')},
      {"stops at NUL", std::string("ab\0cd", 5), TitleEncoding::Utf8, "ab"},
      {"Latin-1 to UTF-8", "caf\xe9", TitleEncoding::Latin1, "caf\xc3\xa9"},
      {"Latin-1 pair never split", a62 + "\xe9", TitleEncoding::Latin1, a62},
      {"control characters kept", "a\x01\x1b" "b", TitleEncoding::Utf8, "a\x01\x1b" "b"},
  };
  for (const TitleCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Copy(c.property, c.encoding), c.expected);
  }
}

TEST(WindowTitle, HostileBytesStayInsideTheField) {
  std::string hostile;
  for (int i = 0; i < 1000; ++i) hostile.push_back(static_cast<char>(0x80 + i % 64));  // only continuation bytes
  // No byte here starts a character, so there is no boundary to cut back to, and the full 63 bytes
  // are expected.
  EXPECT_EQ(Copy(hostile, TitleEncoding::Utf8).size(), 63u);
  std::string mixed;
  // The index stays below 7 to leave out the literal's own NUL, which would end the copy early.
  for (int i = 0; i < 1000; ++i) mixed.push_back("\xff\xfe\x01\xc3\x28\xe2\x82"[i % 7]);
  EXPECT_LE(Copy(mixed, TitleEncoding::Utf8).size(), 63u);
  EXPECT_LE(Copy(mixed, TitleEncoding::Latin1).size(), 63u);
  // A one-byte field has room for the terminator alone.
  EXPECT_EQ(Copy(hostile, TitleEncoding::Utf8, 1), "");
}

}  // namespace
}  // namespace quarvel::platform::x11
