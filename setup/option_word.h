// Reading an option word such as /Exact, -e or /Skip-: its letter is the second character,
// in any case, and a minus sign as its last character negates it.
#pragma once

#include <string_view>

namespace quarvel::setup {

struct OptionWord {
  char letter;   // lower case; '\0' when the word has no second character
  bool negated;
};

inline bool IsOptionStart(char c) { return c == '/' || c == '-'; }

inline OptionWord ReadOptionWord(std::string_view word) {
  char letter = word.size() > 1 ? word[1] : '\0';
  if (letter >= 'A' && letter <= 'Z') letter = static_cast<char>(letter - 'A' + 'a');
  return {letter, !word.empty() && word.back() == '-'};
}

}  // namespace quarvel::setup
