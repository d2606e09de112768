/*
 * Splits a text resource into lines of tokens in a single pass, without judging what the
 * statements mean. Quoted texts go through ReadText; other runs of characters start as words and
 * become numbers if ReadNumber accepts them whole. The first malformed text abandons the whole
 * result.
 */
#include "platform/win/resource_text.h"

#include <cctype>
#include <cstdlib>

namespace quarvel::platform::win {

namespace {

// Expects `at` on the opening quote and leaves it just past the closing one. On failure `out` may
// hold part of the text.
bool ReadText(std::string_view line, std::size_t& at, std::string& out) {
  ++at;  // the opening quote
  while (at < line.size()) {
    const char c = line[at++];
    if (c == '"') return true;
    if (c != '\\') {
      out += c;
      continue;
    }
    if (at >= line.size()) return false;
    switch (line[at++]) {
      case '"': out += '"'; break;
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      default: return false;
    }
  }
  return false;  // no closing quote
}

// The first character must be a digit, since strtoul would also take a sign or leading blanks.
// 0x1F gives 31; -5 and 12ab stay words.
bool ReadNumber(const std::string& word, pm::ULONG& number) {
  if (word.empty() || !std::isdigit(static_cast<unsigned char>(word[0]))) return false;
  char* end = nullptr;
  const unsigned long value = std::strtoul(word.c_str(), &end, 0);
  if (*end != '\0' || value > 0xFFFFFFFFul) return false;
  number = static_cast<pm::ULONG>(value);
  return true;
}

}  // namespace

std::optional<std::vector<TextLine>> ReadResourceText(std::string_view source, std::string* error) {
  std::vector<TextLine> lines;
  int number = 0;
  while (!source.empty()) {
    const std::size_t end = source.find('\n');
    const std::string_view line = source.substr(0, end);
    source = end == std::string_view::npos ? std::string_view() : source.substr(end + 1);
    // Blank and comment lines count too, so the number matches the source.
    ++number;
    TextLine parsed{number, {}};
    std::size_t at = 0;
    while (at < line.size()) {
      const char c = line[at];
      if (c == ' ' || c == '\t' || c == '\r') {
        ++at;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        Token token{Token::Kind::kText, {}, 0};
        if (!ReadText(line, at, token.text)) {
          if (error) *error = "line " + std::to_string(number) + ": bad quoted text";
          return std::nullopt;
        }
        parsed.tokens.push_back(std::move(token));
      } else {
        // A word ends only at a blank, so a#b is one word and starts no comment.
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != '\r') ++at;
        Token token{Token::Kind::kWord, std::string(line.substr(start, at - start)), 0};
        if (ReadNumber(token.text, token.number)) token.kind = Token::Kind::kNumber;
        parsed.tokens.push_back(std::move(token));
      }
    }
    if (!parsed.tokens.empty()) lines.push_back(std::move(parsed));
  }
  return lines;
}

}  // namespace quarvel::platform::win
