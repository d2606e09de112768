// The profile text format on its own: the forms a reader accepts, the exact text the writer
// produces, which names it can hold, and how errors are reported.
#include "platform/profile/profile_format.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quarvel::platform::profile {
namespace {

using namespace std::string_literals;

// Exercises the profile parser, the serializer, the two name checks and the error report on
// strings in memory. Parsed results are copied through ItemsOf into Item rows, and ExpectItems
// compares them by position, so a wrong order fails as well as a wrong value. The name test chains
// writer and reader: a store is serialized, parsed again and must equal itself. Values are raw
// bytes, so a NUL inside or at the end counts in the comparison.
struct Item {
  std::string app;
  std::string key;
  std::string value;
};

std::vector<Item> ItemsOf(const ProfileItems& items) {
  std::vector<Item> out;
  for (const ItemView& item : items.Ordered()) {
    out.push_back({std::string(item.app), std::string(item.key), std::string(item.value)});
  }
  return out;
}

// ASSERT_EQ returns from this helper alone, so a size mismatch keeps the loop from indexing past
// the shorter list while the calling test carries on.
void ExpectItems(const ProfileItems& actual, const std::vector<Item>& expected) {
  const std::vector<Item> items = ItemsOf(actual);
  ASSERT_EQ(items.size(), expected.size());
  for (std::size_t i = 0; i < items.size(); ++i) {
    SCOPED_TRACE("item " + std::to_string(i));
    EXPECT_EQ(items[i].app, expected[i].app);
    EXPECT_EQ(items[i].key, expected[i].key);
    EXPECT_EQ(items[i].value, expected[i].value);
  }
}

TEST(ProfileFormat, ReadsEveryAcceptedForm) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<Item> items;
  };
  // The s suffix matters where a value holds NULs: "abc\0"s is four bytes, while a plain literal
  // would be cut at the first NUL. Quoted text gains one closing NUL and hex gains none, so ""
  // parses to one byte and x'' to zero.
  const std::vector<Case> cases = {
      {"quoted text gains its NUL", "[A]\nk = \"abc\"\n", {{"A", "k", "abc\0"s}}},
      {"empty quoted text is one NUL", "[A]\nk = \"\"\n", {{"A", "k", "\0"s}}},
      {"every escape",
       "[A]\nk = \"q\\\"b\\\\n\\nt\\tr\\rx\\x41\\x7e\\x00\\xFf\"\n",
       {{"A", "k", "q\"b\\n\nt\tr\rxA~\0\xff\0"s}}},
      {"hex in either case", "[A]\nk = x'DEADbeef'\n", {{"A", "k", "\xde\xad\xbe\xef"s}}},
      {"empty hex is the empty block", "[A]\nk = x''\n", {{"A", "k", ""}}},
      {"comments, blank lines and blanks around names",
       "; top\n# also\n\n  [A]  \n\t; indented\n  k\t=  x'01'  \n\n",
       {{"A", "k", "\x01"s}}},
      {"an '=' inside the value", "[A]\nk = \"a=b\"\n", {{"A", "k", "a=b\0"s}}},
      {"names with inner blanks and punctuation",
       "[My App=1]\nthe key] = x'02'\n",
       {{"My App=1", "the key]", "\x02"s}}},
      {"last line without LF", "[A]\nk = x'03'", {{"A", "k", "\x03"s}}},
      {"CR LF line ends",
       "[A]\r\nk = x'04'\r\nj = \"t\"\r\n",
       {{"A", "k", "\x04"s}, {"A", "j", "t\0"s}}},
      {"a section given twice merges, keys keep their order",
       "[A]\na = x'01'\n[B]\nb = x'02'\n[A]\nc = x'03'\n",
       {{"A", "a", "\x01"s}, {"A", "c", "\x03"s}, {"B", "b", "\x02"s}}},
      {"an empty section holds nothing", "[Empty]\n[A]\nk = x''\n", {{"A", "k", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ParseResult result = ParseProfile(c.text);
    EXPECT_EQ(result.errorCount, 0u) << FormatDiagnostics("test", result);
    ExpectItems(result.items, c.items);
  }
}

TEST(ProfileFormat, WritesQuotedTextOnlyForPrintableTextWithOneNul) {
  ProfileItems items;
  items.Set("HotKey", "title", "Main window\0"s);
  items.Set("HotKey", "noNul", "abc");
  items.Set("HotKey", "twoNuls", "ab\0\0"s);
  items.Set("HotKey", "lineEnds", "a\tb\r\n\"q\" \\\0"s);
  items.Set("HotKey", "utf8", "\xc3\xa9\0"s);
  items.Set("HotKey", "empty", "");
  items.Set("HotKey", "nul", "\0"s);
  items.Set("Other", "bytes", "\x00\xff\x10"s);
  items.Set("HotKey", "title", "Replaced\0"s);  // keeps its place

  // Quotes imply one final NUL, so the lone NUL becomes "" while abc without a NUL has to be
  // x'616263'. A second NUL or a byte such as 0xc3 also forces hex; tab, CR, LF, quote and
  // backslash are escaped instead.
  EXPECT_EQ(SerializeProfile(items),
            "[HotKey]\n"
            "title = \"Replaced\"\n"
            "noNul = x'616263'\n"
            "twoNuls = x'61620000'\n"
            "lineEnds = \"a\\tb\\r\\n\\\"q\\\" \\\\\"\n"
            "utf8 = x'c3a900'\n"
            "empty = x''\n"
            "nul = \"\"\n"
            "\n"
            "[Other]\n"
            "bytes = x'00ff10'\n");
}

TEST(ProfileFormat, NamesTheFormatCanHoldRoundTripAndNoOthersAreAccepted) {
  struct Case {
    std::string name;
    bool asApplication;
    bool asKey;
  };
  // The two roles differ because their lines are read differently: a key ends at the first '=' and
  // cannot start like a section or a comment, while inside brackets those characters are plain
  // text. Outer blanks are refused in both roles, since the reader trims them and the name would
  // come back changed.
  const std::vector<Case> cases = {
      {"HotKey", true, true},         {"with inner  blanks", true, true},
      {"a=b", true, false},           {"x]", false, true},
      {"[bracketed", true, false},    {";semicolon", true, false},
      {"#hash", true, false},         {"\"quoted\"", true, true},
      {"caf\xc3\xa9", true, true},    {"", false, false},
      {" leading", false, false},     {"trailing ", false, false},
      {"tab\tinside", false, false},  {"line\nend", false, false},
      {"nul\0inside"s, false, false}, {"del\x7f", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("name \"" + c.name + "\"");
    EXPECT_EQ(IsValidApplicationName(c.name), c.asApplication);
    EXPECT_EQ(IsValidKeyName(c.name), c.asKey);

    // Every name the checks let through must come back unchanged from the file.
    ProfileItems items;
    if (c.asApplication) items.Set(c.name, "k", "v");
    if (c.asKey) items.Set("A", c.name, "w");
    const ParseResult result = ParseProfile(SerializeProfile(items));
    EXPECT_EQ(result.errorCount, 0u) << FormatDiagnostics("test", result);
    EXPECT_TRUE(result.items == items);
  }
}

TEST(ProfileFormat, ReportsAtMostTheCapThenCountsTheRest) {
  // Thirty garbage lines, one with a terminal escape sequence in it.
  std::string text = "\x1b[2J\x07garbage\n";
  for (int i = 1; i < 30; ++i) text += "garbage\n";
  const ParseResult result = ParseProfile(text);
  EXPECT_EQ(result.errorCount, 30u);

  const std::string report = FormatDiagnostics("/p/OS2.INI", result);
  std::vector<std::string> lines;
  // The check on end has to stop the test: with end at npos, end + 1 wraps to 0 and the loop would
  // start over without end.
  for (std::size_t start = 0, end; start < report.size(); start = end + 1) {
    end = report.find('\n', start);
    ASSERT_NE(end, std::string::npos) << "report does not end in a line end";
    lines.push_back(report.substr(start, end - start));
  }
  // With 30 errors and a last line that counts 10 more, the cap works out at 20, which gives 21
  // lines.
  ASSERT_EQ(lines.size(), kMaxReportedDiagnostics + 1);
  for (std::size_t i = 0; i < kMaxReportedDiagnostics; ++i) {
    EXPECT_EQ(lines[i].rfind("quarvel: /p/OS2.INI:" + std::to_string(i + 1) + ": ", 0), 0u)
        << lines[i];
  }
  EXPECT_EQ(lines.back(), "quarvel: /p/OS2.INI: 10 further errors not shown");
  EXPECT_EQ(report.find('\x1b'), std::string::npos) << "control bytes reach the terminal";
  EXPECT_EQ(report.find('\x07'), std::string::npos) << "control bytes reach the terminal";
}

TEST(ProfileFormat, RefusesAFileOverTheSizeLimitAsAWhole) {
  std::string text = "[A]\nk = x'01'\n";
  // Padding with line ends adds only blank lines, which the parser accepts, so the size alone can
  // cause the refusal.
  text.resize(kMaxFileBytes + 1, '\n');
  const ParseResult tooBig = ParseProfile(text);
  EXPECT_TRUE(tooBig.items.empty());
  ASSERT_EQ(tooBig.diagnostics.size(), 1u);
  EXPECT_EQ(tooBig.diagnostics[0].line, 0u);

  // One byte less is exactly the limit, which is still allowed, and the same single item is read.
  text.resize(kMaxFileBytes);
  const ParseResult atLimit = ParseProfile(text);
  EXPECT_EQ(atLimit.errorCount, 0u);
  ExpectItems(atLimit.items, {{"A", "k", "\x01"s}});
}

}  // namespace
}  // namespace quarvel::platform::profile
