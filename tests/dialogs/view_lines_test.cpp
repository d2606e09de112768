// The lines of the view dialog, built over a string table of the test's own so that key
// and function names of every length can be tried.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "hook/dialogs/view_lines.h"

namespace quarvel::dialogs {
namespace {

using engine::DefinitionSet;

// Copies like WinLoadString: cut to limit - 1 bytes, the empty text when missing.
StringLoader Strings(std::map<pm::ULONG, std::string> table) {
  return [table = std::move(table)](pm::ULONG id, pm::LONG limit, char* buffer) {
    const auto found = table.find(id);
    const std::string text = found == table.end() ? "" : found->second;
    // One byte is kept for the terminator, so limit has to be at least 1: with a limit of 4,
    // "Lock" is stored as "Loc" and a NUL.
    const std::size_t length = std::min(text.size(), static_cast<std::size_t>(limit) - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
  };
}

// Unbinds every key but keeps the other fields of the built-in set, so a test has to set any
// session name it relies on.
DefinitionSet NothingBound() {
  DefinitionSet set = engine::BuiltInDefinitions();
  set.defs.fill(engine::NOTHING);
  return set;
}

// Reading from data() stops at the first NUL, so bytes behind the terminator of a line take no
// part in a comparison.
std::vector<std::string> Texts(const std::vector<ViewLine>& lines) {
  std::vector<std::string> texts;
  for (const ViewLine& line : lines) texts.emplace_back(line.data());
  return texts;
}

TEST(ViewLines, EachLineIsTheKeyNameInTwentyTwoColumnsThenTheBoundName) {
  const std::string name22 = "Ctrl+Shift+ABCDEFGHIJK";
  ASSERT_EQ(name22.size(), 22u);
  const std::string long41 = std::string(40, 'L') + "M";
  // Code 12 is the binding of slot 0. In the row with the two-byte letter, 40 bytes of u come
  // first, so a plain cut at 41 bytes would keep half of that letter; the expected line ends after
  // the 40.
  const struct {
    const char* what;
    std::string keyName;
    engine::BindingCode code;
    std::string sessionName;  // of slot 0
    std::string line;
  } cases[] = {
      {"function", "F1", engine::TOGFOR, "", "F1                    Next toggle session"},
      {"session slot 0", "Alt+N", 12, "NOTEPAD", "Alt+N                 NOTEPAD"},
      {"22-character key name", name22, 12, "EDITOR", name22 + "EDITOR"},
      {"longer key name", name22 + "XYZ", engine::TOGFOR, "", name22 + "Next toggle session"},
      {"missing key name", "", engine::TOGFOR, "", std::string(22, ' ') + "Next toggle session"},
      {"session name cut at 41", "F2", 12, long41 + "NOT SHOWN", "F2" + std::string(20, ' ') + long41},
      {"no letter cut in half", "F2", 12, std::string(40, 'u') + "\xC3\xBC" + "x",
       "F2" + std::string(20, ' ') + std::string(40, 'u')},
      {"empty session name", "F3", 12, "", "F3" + std::string(20, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DefinitionSet set = NothingBound();
    // strncpy fills the rest of its range with NULs, so nothing of a longer built-in name stays
    // behind a short one.
    std::strncpy(set.sessname[0].data(), c.sessionName.c_str(), engine::kNameBytes - 1);
    // Key names are loaded from 6000 plus the key index, so key 7 asks for 6007; 5002 is the name
    // of TOGFOR.
    const auto load = Strings({{6007, c.keyName}, {5002, "Next toggle session"}});
    const ViewLine line = BuildViewLine(7, c.code, set, load);
    EXPECT_EQ(std::string(line.data()), c.line);
    EXPECT_LT(std::strlen(line.data()), kViewLineBytes);
  }
}

TEST(ViewLines, AFunctionNameIsCutAtFortyOneCharacters) {
  const std::string name(60, 'f');
  const ViewLine line =
      BuildViewLine(0, engine::SHUTDOWN, NothingBound(), Strings({{6000, "Esc"}, {5011, name}}));
  EXPECT_EQ(std::string(BoundNameOf(line.data())), std::string(41, 'f'));
}

// The keys are bound in the order 445, 300, 5, so the expected order cannot come from the order of
// binding. Key 10 has a name in the table, so only its binding can keep it off the list.
TEST(ViewLines, OnlyBoundKeysAreListedInKeyIndexOrder) {
  const auto load = Strings({{6005, "K5"}, {6300, "K300"}, {6445, "K445"}, {6010, "K10"},
                             {5001, "Show"}, {5010, "Lock"}});
  DefinitionSet set = NothingBound();
  EXPECT_TRUE(BuildViewLines(set, load).empty()) << "nothing bound";

  std::strcpy(set.sessname[31].data(), "LAST SLOT");
  set.defs[445] = engine::LOCKUP;
  set.defs[300] = engine::SessionBinding(31);
  set.defs[5] = engine::HOTVIEW;
  set.defs[10] = engine::kLastValidBinding + 1;  // does nothing: not listed
  EXPECT_EQ(Texts(BuildViewLines(set, load)),
            (std::vector<std::string>{"K5                    Show",
                                      "K300                  LAST SLOT",
                                      "K445                  Lock"}));
}

// A text that ends before column 23 has no bound name and gives the empty text.
TEST(ViewLines, TheBoundNameStartsInColumnTwentyThree) {
  EXPECT_STREQ(BoundNameOf("F1                    Next toggle session"), "Next toggle session");
  EXPECT_STREQ(BoundNameOf("Ctrl+Shift+ABCDEFGHIJKEDITOR"), "EDITOR");
  EXPECT_STREQ(BoundNameOf("short"), "");
}

}  // namespace
}  // namespace quarvel::dialogs
