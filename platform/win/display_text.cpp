/*
 * Scans a byte string once, gathering valid UTF-8 into runs that are decoded together and showing
 * each byte outside them as the character of its own number. The way back does not undo that
 * mapping: it compares the text with the one first shown and returns the stored bytes when nothing
 * changed.
 */
#include "platform/win/display_text.h"

namespace quarvel::platform::win {

namespace {

// The length of the valid UTF-8 sequence at `at`, 0 when the byte starts none.
std::size_t SequenceLength(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned minimum = 0;
  unsigned value = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, minimum = 0x80, value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, minimum = 0x800, value = lead & 0x0Fu;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, minimum = 0x10000, value = lead & 0x07u;
  } else {
    return 0;
  }
  if (at + length > bytes.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) return 0;
    // For E2 82 AC the value grows from 2 to 0x82 to 0x20AC.
    value = (value << 6) | (byte(at + i) & 0x3Fu);
  }
  // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not UTF-8.
  if (value < minimum || (value >= 0xD800 && value <= 0xDFFF) || value > 0x10FFFF) return 0;
  return length;
}

}  // namespace

QString DisplayText(std::string_view bytes) {
  QString shown;
  shown.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t runStart = 0;
  std::size_t at = 0;
  const auto flushRun = [&] {
    if (at > runStart)
      shown += QString::fromUtf8(bytes.data() + runStart, static_cast<qsizetype>(at - runStart));
  };
  while (at < bytes.size()) {
    const std::size_t length = SequenceLength(bytes, at);
    if (length > 0) {
      at += length;
      continue;
    }
    flushRun();
    shown += QChar(static_cast<char16_t>(static_cast<unsigned char>(bytes[at])));
    // One byte is skipped, not a whole sequence, so what follows a bad lead is tested afresh: E2
    // 41 shows U+00E2, then A.
    runStart = ++at;
  }
  flushRun();
  return shown;
}

std::string BytesOf(const QString& shown, const QString& madeShown, const std::string& original) {
  // Once the text is edited, a byte FF shown as U+00FF is written as C3 BF.
  return shown == madeShown ? original : shown.toStdString();
}

}  // namespace quarvel::platform::win
