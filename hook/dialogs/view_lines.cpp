#include "hook/dialogs/view_lines.h"

#include <cstring>

namespace quarvel::dialogs {

namespace {

// The length of `text` cut to at most `most` bytes, never inside a UTF-8 character.
std::size_t CutLength(const char* text, std::size_t most) {
  std::size_t length = strnlen(text, most + 1);
  if (length <= most) return length;
  length = most;
  while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80) --length;
  return length;
}

}  // namespace

ViewLine BuildViewLine(int keyIndex, engine::BindingCode code, const engine::DefinitionSet& defs,
                       const StringLoader& load) {
  ViewLine line{};
  load(kKeyNameBase + static_cast<pm::ULONG>(keyIndex), kViewLineBytes, line.data());
  line[kViewLineBytes - 1] = '\0';
  std::size_t length = std::strlen(line.data());
  if (length > kKeyNameColumns) length = kKeyNameColumns;
  std::memset(line.data() + length, ' ', kKeyNameColumns - length);

  char* bound = line.data() + kKeyNameColumns;
  if (engine::IsSessionBinding(code)) {
    const engine::NameField& name = defs.sessname[engine::SessionSlotOf(code)];
    const std::size_t cut = CutLength(name.data(), kBoundNameBytes - 1);
    std::memcpy(bound, name.data(), cut);
    bound[cut] = '\0';
  } else {
    char function[kBoundNameBytes] = {};
    load(kFunctionNameBase + code, kBoundNameBytes, function);
    function[kBoundNameBytes - 1] = '\0';
    std::memcpy(bound, function, std::strlen(function) + 1);
  }
  return line;
}

std::vector<ViewLine> BuildViewLines(const engine::DefinitionSet& defs, const StringLoader& load) {
  std::vector<ViewLine> lines;
  for (int key = 0; key < engine::kKeyCount; ++key) {
    const engine::BindingCode code = defs.defs[key];
    if (code == engine::NOTHING || code > engine::kLastValidBinding) continue;
    lines.push_back(BuildViewLine(key, code, defs, load));
  }
  return lines;
}

const char* BoundNameOf(const char* line) {
  return strnlen(line, kKeyNameColumns) < kKeyNameColumns ? "" : line + kKeyNameColumns;
}

}  // namespace quarvel::dialogs
