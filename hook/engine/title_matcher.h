// The inner loop of every search of the switch list: test one title field against the
// name looked for. It runs for every listed window per search, so it works on many bytes
// at a time, and a title is upper-cased in place only the first time a press or query
// looks at it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "platform/pm/records.h"

namespace quarvel::engine {

class TitleMatcher {
 public:
  // `name` is upper-cased already and outlives the matcher.
  TitleMatcher(const char* name, std::size_t nameLength, bool exact);

  // Upper-cases the whole field in place, ends it with a NUL in its last byte, and tells
  // whether the title matches the name: equal when exact, else containing it.
  bool UpperAndMatch(char (&title)[pm::kSwitchTitleBytes]) const;

  // The same test on a title that UpperAndMatch has upper-cased already.
  bool Matches(const char (&title)[pm::kSwitchTitleBytes]) const;

 private:
  template <bool kUpper>
  bool Test(std::conditional_t<kUpper, char, const char>* title) const;

  const char* name_;
  std::size_t length_;
  bool exact_;
};

// Upper-cases the field in place and ends it with a NUL, as UpperAndMatch does.
void UpperTitleField(char (&title)[pm::kSwitchTitleBytes]);

}  // namespace quarvel::engine
