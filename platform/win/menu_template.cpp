/*
 * Parses a menu template into a tree of items. Each line is added to the innermost open submenu,
 * or to the top level when none is open; "submenu" opens a level and "end" closes it. The first
 * malformed line stops the parse.
 */
#include "platform/win/menu_template.h"

#include "platform/win/resource_text.h"

namespace quarvel::platform::win {

namespace {

using Kind = Token::Kind;

bool Is(const TextLine& line, const char* word, std::size_t count) {
  return line.tokens.size() == count && line.tokens[0].kind == Kind::kWord &&
         line.tokens[0].text == word;
}

}  // namespace

std::optional<std::vector<MenuTemplateItem>> ParseMenuTemplate(std::string_view source,
                                                               std::string* error) {
  const auto lines = ReadResourceText(source, error);
  if (!lines) return std::nullopt;
  std::vector<MenuTemplateItem> top;
  // These point into vectors, which is sound because only the innermost list grows. While "~Keys"
  // is open, new items go to its own list and the one holding "~Keys" stays still; "end" drops the
  // pointer before that outer list can grow again.
  std::vector<MenuTemplateItem*> open;  // the pull-downs being filled, innermost last
  auto fail = [&](const TextLine& line, const char* what) {
    if (error) *error = "line " + std::to_string(line.number) + ": " + what;
    return std::nullopt;
  };
  for (const TextLine& line : *lines) {
    std::vector<MenuTemplateItem>& into = open.empty() ? top : open.back()->items;
    if (Is(line, "submenu", 2) && line.tokens[1].kind == Kind::kText) {
      // Submenus and separators carry id 0, which FindEntry in the menu window code never matches.
      into.push_back({0, line.tokens[1].text, false, {}});
      open.push_back(&into.back());
    } else if (Is(line, "item", 3) && line.tokens[1].kind == Kind::kNumber &&
               line.tokens[2].kind == Kind::kText) {
      into.push_back({line.tokens[1].number, line.tokens[2].text, false, {}});
    } else if (Is(line, "separator", 1)) {
      into.push_back({0, {}, true, {}});
    } else if (Is(line, "end", 1)) {
      if (open.empty()) return fail(line, "end without submenu");
      open.pop_back();
    } else {
      return fail(line, "expected submenu \"text\", item ID \"text\", separator or end");
    }
  }
  // Found only after the last line, so this error has no line number to give.
  if (!open.empty()) {
    if (error) *error = "submenu without end";
    return std::nullopt;
  }
  return top;
}

}  // namespace quarvel::platform::win
