// The written form of control characters in names: a backslash and two decimal digits, as
// the /Display listing shows them and as assignments read them back.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::setup {

// Every character below code 32 becomes "\NN" (tab: \09, escape: \27); all others, codes
// 128 to 255 included, are copied. The result is at most three times as long as `text`.
std::string EscapeControls(std::string_view text);

// The reverse: a backslash followed by a number greater than 0 (read as a decimal
// conversion reads it: leading blanks and one sign allowed) stands for the character with
// the number's low 8 bits, and the backslash and the two characters after it are consumed,
// whatever the number's length. Any other backslash is copied.
std::string UnescapeControls(std::string_view word);

}  // namespace quarvel::setup
