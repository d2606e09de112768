// Session names: normalising them in place and matching them against window titles.
#pragma once

#include <cstddef>

namespace quarvel::engine {

// Clears bit 0x20 of every byte a-z, in place; no other byte changes.
void UpperName(char* text);
// The same, returning the text's length.
std::size_t UpperNameLength(char* text);

// Removes trailing bytes of 32 or less and trailing underscores, in place.
void TrimName(char* text);
// The length TrimName would leave, of a text of at most `maxBytes` bytes.
std::size_t TrimmedLength(const char* text, std::size_t maxBytes);

// Whether `name` matches `title`, both already upper-cased: equal texts when `exact`,
// else `name` occurs anywhere in `title` (an empty name occurs in every title).
bool NameMatches(const char* title, const char* name, bool exact);

// Copies a NUL-terminated text of at most `sourceBytes` bytes into a field of
// `fieldBytes`, zero-filling the rest. The field always ends with a NUL.
void CopyTitleField(char* field, std::size_t fieldBytes, const char* source,
                    std::size_t sourceBytes);

}  // namespace quarvel::engine
