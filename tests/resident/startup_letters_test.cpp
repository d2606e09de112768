// The start-up letters: arguments run together, lower-cased, cut to 31 characters.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "resident/startup_letters.h"

using quarvel::resident::CollectStartupLetters;

TEST(StartupLetters, JoinLowerCaseAndCut) {
  const struct {
    std::vector<const char*> args;  // without the program name
    const char* letters;
  } cases[] = {
      {{}, ""},
      {{"/N", "x"}, "/nx"},
      {{"-H", "d?"}, "-hd?"},
      {{"hidden"}, "hidden"},
      {{"0123456789", "0123456789", "0123456789", "ABCDE"}, "012345678901234567890123456789a"},
      {{"\xC3\x84Z"}, "\xC3\x84z"},  // only ASCII letters change case
      // The long option is no letters: it neither counts nor takes room from the others.
      {{"--autostart", "0123456789", "0123456789", "0123456789", "N"},
       "012345678901234567890123456789n"},
      {{"N", "--autostart"}, "n"},
      {{"--AUTOSTART"}, "--autostart"},  // not the option: letters as ever
  };
  for (const auto& c : cases) {
    std::vector<const char*> argv{"quarvel"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    char letters[32];
    std::memset(letters, 'X', sizeof letters);
    CollectStartupLetters(static_cast<int>(argv.size()), argv.data(), letters, sizeof letters);
    EXPECT_STREQ(letters, c.letters);
  }
}
