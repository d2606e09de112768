/*
 * Runs the arguments after the program name together into one lower-case string, so that "-H" and
 * "S" become "-hs", and finds long options by exact match.
 */
#include "resident/startup_letters.h"

#include <cstring>

namespace quarvel::resident {

namespace {

bool IsLongOption(const char* argument) { return std::strcmp(argument, kAutostartOption) == 0; }

}  // namespace

void CollectStartupLetters(int argc, const char* const* argv, char* letters, std::size_t bytes) {
  // With no bytes there is no room even for the NUL.
  if (bytes == 0) return;
  std::size_t length = 0;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (IsLongOption(argv[i])) continue;
    // One byte is kept for the NUL: a 32-byte buffer takes 31 characters, and the rest are
    // dropped.
    for (const char* c = argv[i]; *c != '\0' && length + 1 < bytes; ++c) letters[length++] = *c;
  }
  letters[length] = '\0';
  // Only ASCII letters change case, whatever the locale.
  for (std::size_t i = 0; i < length; ++i) {
    if (letters[i] >= 'A' && letters[i] <= 'Z') letters[i] = static_cast<char>(letters[i] - 'A' + 'a');
  }
}

bool HasLongOption(int argc, const char* const* argv, const char* option) {
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (std::strcmp(argv[i], option) == 0) return true;
  }
  return false;
}

}  // namespace quarvel::resident
