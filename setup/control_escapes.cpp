#include "setup/control_escapes.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace quarvel::setup {

namespace {

bool IsConversionBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The number that starts at text[from], read like a 32-bit strtol (saturating at the limits,
// so no input overflows); 0 when no digits follow.
std::int64_t NumberAt(std::string_view text, std::size_t from) {
  std::size_t at = from;
  while (at < text.size() && IsConversionBlank(text[at])) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  constexpr std::int64_t kLimit = std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + (text[at] - '0');
    if (value > kLimit) value = kLimit + 1;  // stays above the limit however long the digits run
  }
  if (negative) return value > kLimit ? std::numeric_limits<std::int32_t>::min() : -value;
  return value > kLimit ? kLimit : value;
}

}  // namespace

std::string EscapeControls(std::string_view text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32) {
      char digits[4];
      std::snprintf(digits, sizeof digits, "%.2u", static_cast<unsigned>(code));
      escaped += '\\';
      escaped += digits;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::string UnescapeControls(std::string_view word) {
  if (word.find('\\') == std::string_view::npos) return std::string(word);  // the usual case
  std::string copy;
  copy.reserve(word.size());
  for (std::size_t at = 0; at < word.size();) {
    const std::int64_t number = word[at] == '\\' ? NumberAt(word, at + 1) : 0;
    if (number > 0) {
      copy += static_cast<char>(static_cast<unsigned char>(number & 0xFF));
      at += 3;
    } else {
      copy += word[at];
      ++at;
    }
  }
  return copy;
}

}  // namespace quarvel::setup
