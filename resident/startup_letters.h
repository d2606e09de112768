// The start-up letters: the program's arguments run together and lower-cased, cut to what
// the 32-byte buffer holds. Only whether a letter occurs anywhere counts.
#pragma once

#include <cstddef>

namespace quarvel::resident {

// Fills `letters` (NUL-terminated, at most bytes - 1 characters) from argv[1] .. argv[argc - 1].
void CollectStartupLetters(int argc, const char* const* argv, char* letters, std::size_t bytes);

}  // namespace quarvel::resident
