// The inner loop of every search of the switch list: upper-case one title field in place
// and test it against the name looked for. It runs for up to 256 titles per key press, so
// it works on many bytes at a time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/pm/records.h"

namespace quarvel::engine {

class TitleMatcher {
 public:
  // `name` is upper-cased already and outlives the matcher.
  TitleMatcher(const char* name, std::size_t nameLength, bool exact);

  // Upper-cases the whole field (the bytes after the title's NUL are scratch) and tells
  // whether the title matches the name: equal when exact, else containing it.
  bool UpperAndMatch(char (&title)[pm::kSwitchTitleBytes]) const;

 private:
  const char* name_;
  std::size_t length_;
  bool exact_;
};

}  // namespace quarvel::engine
