#include "resident/startup_letters.h"

namespace quarvel::resident {

void CollectStartupLetters(int argc, const char* const* argv, char* letters, std::size_t bytes) {
  if (bytes == 0) return;
  std::size_t length = 0;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    for (const char* c = argv[i]; *c != '\0' && length + 1 < bytes; ++c) letters[length++] = *c;
  }
  letters[length] = '\0';
  // Only ASCII letters change case, whatever the locale.
  for (std::size_t i = 0; i < length; ++i) {
    if (letters[i] >= 'A' && letters[i] <= 'Z') letters[i] = static_cast<char>(letters[i] - 'A' + 'a');
  }
}

}  // namespace quarvel::resident
