/*
 * Turns the token lines that ReadResourceText yields into accelerators, in source order; the first
 * line of another shape drops the whole table, so a caller gets a complete table or nullopt.
 */
#include "platform/win/accel_table.h"

#include "platform/win/resource_text.h"

namespace quarvel::platform::win {

std::optional<std::vector<Accelerator>> ParseAccelTable(std::string_view source, std::string* error) {
  const auto lines = ReadResourceText(source, error);
  if (!lines) return std::nullopt;
  std::vector<Accelerator> table;
  for (const TextLine& line : *lines) {
    const auto& t = line.tokens;
    // The token count is tested first, since the tests after it index three tokens.
    if (t.size() != 3 || t[0].kind != Token::Kind::kWord || t[0].text != "key" ||
        t[1].kind != Token::Kind::kText || t[1].text.empty() || t[2].kind != Token::Kind::kNumber) {
      if (error) *error = "line " + std::to_string(line.number) + ": expected key \"keys\" COMMAND";
      return std::nullopt;
    }
    table.push_back({t[1].text, t[2].number});
  }
  return table;
}

}  // namespace quarvel::platform::win
