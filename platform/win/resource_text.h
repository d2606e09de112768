// Reading the small text resources of a module (menus, accelerator tables, the help
// table): one statement a line, words separated by blanks, numbers in decimal or 0x hex,
// texts in double quotes with \" \\ \t and \n escapes, # to the end of a line a comment.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/pm_types.h"

namespace quarvel::platform::win {

struct Token {
  enum class Kind { kWord, kNumber, kText } kind;
  std::string text;      // the word, or the unescaped text
  pm::ULONG number = 0;  // for kNumber
};

struct TextLine {
  int number;  // from 1
  std::vector<Token> tokens;
};

// The non-empty lines of `source`. On a malformed line: nullopt, with `error` naming it.
std::optional<std::vector<TextLine>> ReadResourceText(std::string_view source, std::string* error);

}  // namespace quarvel::platform::win
