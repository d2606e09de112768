// The start-up letters: the program's arguments run together and lower-cased, cut to what
// the 32-byte buffer holds. Only whether a letter occurs anywhere counts. The program's
// long options are not start-up letters.
#pragma once

#include <cstddef>

namespace quarvel::resident {

// The start by the session (the XDG autostart entry, the systemd user unit): only with
// definitions, hidden, nothing on screen, and a copy that runs already is left alone.
inline constexpr const char kAutostartOption[] = "--autostart";

// Fills `letters` (NUL-terminated, at most bytes - 1 characters) from argv[1] .. argv[argc - 1],
// leaving out the long options.
void CollectStartupLetters(int argc, const char* const* argv, char* letters, std::size_t bytes);

// Whether the long option `option` is among argv[1] .. argv[argc - 1].
bool HasLongOption(int argc, const char* const* argv, const char* option);

}  // namespace quarvel::resident
