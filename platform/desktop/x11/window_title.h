// Turning a window's title property into the 64-byte title field of a switch entry.
#pragma once

#include <cstddef>
#include <string_view>

namespace quarvel::platform::x11 {

enum class TitleEncoding { Utf8, Latin1 };

// Writes the title into `field` (`fieldBytes` including the terminating NUL): bytes up to
// the first NUL of the property, Latin-1 converted to UTF-8, cut so that it fits without
// splitting a UTF-8 sequence. Invalid UTF-8 and control characters are kept as they are:
// the engine compares bytes, and a cut never reads or writes past either buffer.
void CopyTitle(std::string_view property, TitleEncoding encoding, char* field,
               std::size_t fieldBytes);

}  // namespace quarvel::platform::x11
