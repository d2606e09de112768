#include "platform/desktop/x11/window_title.h"

#include <cstring>

namespace quarvel::platform::x11 {

namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the longest prefix of `text` that fits into `room` bytes and does not end
// inside a multi-byte sequence.
std::size_t CutLength(const char* text, std::size_t length, std::size_t room) {
  if (length <= room) return length;
  std::size_t cut = room;
  // A sequence is at most 4 bytes: back up over at most 3 continuation bytes.
  for (int step = 0; step < 3 && cut > 0; ++step) {
    if (!IsContinuationByte(static_cast<unsigned char>(text[cut]))) return cut;
    --cut;
  }
  // Not a well-formed sequence: cut where the room ends.
  return IsContinuationByte(static_cast<unsigned char>(text[cut])) ? room : cut;
}

}  // namespace

void CopyTitle(std::string_view property, TitleEncoding encoding, char* field,
               std::size_t fieldBytes) {
  if (field == nullptr || fieldBytes == 0) return;
  std::memset(field, 0, fieldBytes);
  const std::size_t nul = property.find('\0');
  if (nul != std::string_view::npos) property = property.substr(0, nul);
  const std::size_t room = fieldBytes - 1;

  if (encoding == TitleEncoding::Utf8) {
    std::memcpy(field, property.data(), CutLength(property.data(), property.size(), room));
    return;
  }
  // Latin-1: each byte from 0x80 becomes two UTF-8 bytes; never split such a pair.
  std::size_t out = 0;
  for (char c : property) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      if (out + 1 > room) break;
      field[out++] = c;
    } else {
      if (out + 2 > room) break;
      field[out++] = static_cast<char>(0xC0 | (byte >> 6));
      field[out++] = static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
}

}  // namespace quarvel::platform::x11
