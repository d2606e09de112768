// Filling the marks of a resource module's texts: the values go in as they are, and the
// text is never a printf format.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "platform/system/modules.h"

namespace quarvel::platform {
namespace {

struct NumberedCase {
  const char* text;
  const char* expected;
};

TEST(ResourceTextTest, NumberedMarksAreFilledInOnePass) {
  const std::array<std::string, 3> values{"/home/u/a%2b.ini", "7", "bad %1 key"};
  const NumberedCase cases[] = {
      {"%1 line %2: %3", "/home/u/a%2b.ini line 7: bad %1 key"},
      {"%3, then %1 and %1 again", "bad %1 key, then /home/u/a%2b.ini and /home/u/a%2b.ini again"},
      {"no marks, 100%", "no marks, 100%"},
      {"%4 and %0 and %% and %s stay", "%4 and %0 and %% and %s stay"},
      {"ends in %", "ends in %"},
      {"", ""},
  };
  for (const NumberedCase& c : cases) {
    EXPECT_EQ(FillNumbered(c.text, values), c.expected) << c.text;
  }
}

}  // namespace
}  // namespace quarvel::platform
