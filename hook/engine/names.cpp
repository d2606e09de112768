/*
 * Normalises names by ASCII rules alone, independent of locale, and copies titles into fixed-size
 * fields.
 */
#include "hook/engine/names.h"

#include <cstring>

namespace quarvel::engine {

std::size_t UpperNameLength(char* text) {
  std::size_t length = 0;
  for (; text[length] != '\0'; ++length) {
    if (text[length] >= 'a' && text[length] <= 'z') {
      // For example 'a', 0x61, becomes 0x41, 'A'.
      text[length] = static_cast<char>(text[length] & ~0x20);
    }
  }
  return length;
}

void UpperName(char* text) { UpperNameLength(text); }

std::size_t TrimmedLength(const char* text, std::size_t maxBytes) {
  std::size_t length = strnlen(text, maxBytes);
  while (length > 0) {
    // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed and be
    // trimmed as blanks. "AB_ " gives 2.
    const auto last = static_cast<unsigned char>(text[length - 1]);
    if (last > 32 && last != '_') break;
    --length;
  }
  return length;
}

void TrimName(char* text) { text[TrimmedLength(text, std::strlen(text))] = '\0'; }

bool NameMatches(const char* title, const char* name, bool exact) {
  return exact ? std::strcmp(title, name) == 0 : std::strstr(title, name) != nullptr;
}

void CopyTitleField(char* field, std::size_t fieldBytes, const char* source,
                    std::size_t sourceBytes) {
  // A 64-byte field takes at most 63 bytes from an 84-byte source, leaving memset at least the
  // closing NUL to write. fieldBytes must be at least 1.
  const std::size_t limit = sourceBytes < fieldBytes ? sourceBytes : fieldBytes - 1;
  const std::size_t length = strnlen(source, limit);
  std::memcpy(field, source, length);
  std::memset(field + length, 0, fieldBytes - length);
}

}  // namespace quarvel::engine
