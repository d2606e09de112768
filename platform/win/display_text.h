// The bytes of a text as Qt shows them, and back.
//
// Names are bytes: what the profile holds is what the engine matches and what a printer
// receives. They are shown as UTF-8 where they are valid UTF-8; any other byte is shown as
// the character with the same number (0xFF as U+00FF), never as a replacement character,
// so that a shown text that nobody edited reads back as the very bytes it was made from.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace quarvel::platform::win {

QString DisplayText(std::string_view bytes);

// The bytes of an item or field that shows `shown`: `original` when the text is still the
// one made from it, else the UTF-8 of what is shown now.
std::string BytesOf(const QString& shown, const QString& madeShown, const std::string& original);

}  // namespace quarvel::platform::win
