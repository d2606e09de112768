// The session's desktop names, as the back ends' detection rules read them: a list
// separated by colons, each name matched whole.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "resident/session/backend_registry.h"

namespace quarvel::resident {
namespace {

// Sets XDG_CURRENT_DESKTOP to one list per case and asks CurrentDesktopIs, through a predicate
// that tests for equality, whether a wanted name is in it. The environment belongs to the whole
// process, so the fixture saves the variable before each case and puts it back afterwards.
struct DesktopCase {
  const char* variable;  // null: unset
  const char* wanted;
  bool matches;
};

class CurrentDesktopTest : public ::testing::TestWithParam<DesktopCase> {
 protected:
  void SetUp() override {
    // The value is copied, because the pointer from getenv may not survive the setenv in the test
    // body.
    if (const char* value = std::getenv("XDG_CURRENT_DESKTOP")) saved_ = value;
  }
  void TearDown() override {
    if (saved_) {
      setenv("XDG_CURRENT_DESKTOP", saved_->c_str(), 1);
    } else {
      unsetenv("XDG_CURRENT_DESKTOP");
    }
  }
  // Empty when the variable was unset, which TearDown must tell apart from a variable set to an
  // empty string.
  std::optional<std::string> saved_;
};

TEST_P(CurrentDesktopTest, EachListedNameIsMatchedWhole) {
  const DesktopCase& c = GetParam();
  if (c.variable != nullptr) {
    setenv("XDG_CURRENT_DESKTOP", c.variable, 1);
  } else {
    unsetenv("XDG_CURRENT_DESKTOP");
  }
  const std::string wanted = c.wanted;
  // For ubuntu:GNOME the predicate is true for ubuntu or GNOME alone, but not for the whole list.
  EXPECT_EQ(CurrentDesktopIs([&](const std::string& name) { return name == wanted; }), c.matches)
      << (c.variable != nullptr ? c.variable : "(unset)") << " for " << c.wanted;
}

INSTANTIATE_TEST_SUITE_P(Lists, CurrentDesktopTest,
                         ::testing::Values(DesktopCase{"KDE", "KDE", true},
                                           DesktopCase{"ubuntu:GNOME", "GNOME", true},
                                           DesktopCase{"ubuntu:GNOME", "ubuntu", true},
                                           DesktopCase{"ubuntu:GNOME", "ubuntu:GNOME", false},
                                           DesktopCase{"KDEX", "KDE", false},
                                           DesktopCase{"X-KDE", "KDE", false},
                                           DesktopCase{"", "KDE", false},
                                           DesktopCase{nullptr, "KDE", false}));

}  // namespace
}  // namespace quarvel::resident
