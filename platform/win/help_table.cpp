/*
 * Turns the tokenized lines of a help table resource into a HelpTable. Each line must match one of
 * four forms exactly, in word, token count and token kinds; the first that does not ends the parse
 * with its line number in the error, and the partly filled table is dropped.
 */
#include "platform/win/help_table.h"

#include "platform/win/resource_text.h"

namespace quarvel::platform::win {

std::optional<HelpTable> ParseHelpTable(std::string_view source, std::string* error) {
  const auto lines = ReadResourceText(source, error);
  if (!lines) return std::nullopt;
  HelpTable table;
  HelpWindowEntry* current = nullptr;
  for (const TextLine& line : *lines) {
    const auto& t = line.tokens;
    auto number = [&](std::size_t i) { return t[i].kind == Token::Kind::kNumber; };
    const std::string word = t[0].kind == Token::Kind::kWord ? t[0].text : std::string();
    if (word == "index" && t.size() == 2 && number(1)) {
      table.indexPanel = t[1].number;
    } else if (word == "using" && t.size() == 2 && number(1)) {
      table.usingPanel = t[1].number;
    } else if (word == "window" && t.size() == 3 && number(1) && number(2)) {
      // Map nodes do not move, so this pointer stays good as more windows are added. A repeated
      // window id reopens its entry: the new general panel replaces the old and further items join
      // those already there.
      current = &table.windows[t[1].number];
      current->extendedPanel = t[2].number;
    } else if (word == "item" && t.size() == 3 && number(1) && number(2) && current != nullptr) {
      current->itemPanels[t[1].number] = t[2].number;
    } else {
      if (error) {
        *error = "line " + std::to_string(line.number) +
                 ": expected index N, using N, window ID N or (after a window) item ID N";
      }
      return std::nullopt;
    }
  }
  return table;
}

}  // namespace quarvel::platform::win
