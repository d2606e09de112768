#include "hook/engine/title_matcher.h"

#include <bit>
#include <cstring>

namespace quarvel::engine {

namespace {

static_assert(std::endian::native == std::endian::little, "byte i of a word is bits 8i..8i+7");
static_assert(pm::kSwitchTitleBytes % 8 == 0);

constexpr std::size_t kWords = pm::kSwitchTitleBytes / 8;
constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// A byte of a is a lower-case ASCII letter when it is below 0x80, adding (0x80 - 'a') sets
// its top bit and adding (0x80 - 'z' - 1) does not; those bytes lose bit 0x20.
std::uint64_t UpperWord(std::uint64_t word) {
  const std::uint64_t low7 = word & ~kHighBits;
  const std::uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes;
  const std::uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * kOnes;
  const std::uint64_t lower = (atLeastA ^ aboveZ) & ~word & kHighBits;
  return word ^ (lower >> 2);
}

// The top bit of every zero byte is set, and sometimes that of a byte above a zero byte:
// callers confirm each hit.
std::uint64_t ZeroBytes(std::uint64_t word) { return (word - kOnes) & ~word & kHighBits; }

std::uint64_t Broadcast(char byte) { return kOnes * static_cast<unsigned char>(byte); }

}  // namespace

TitleMatcher::TitleMatcher(const char* name, std::size_t nameLength, bool exact)
    : name_(name),
      length_(nameLength),
      exact_(exact),
      first_(nameLength > 0 ? Broadcast(name[0]) : 0),
      second_(nameLength > 1 ? Broadcast(name[1]) : 0) {}

bool TitleMatcher::UpperAndMatch(char (&title)[pm::kSwitchTitleBytes]) const {
  // Upper-case word by word up to the word that holds the title's NUL; later bytes are
  // scratch and need no work.
  std::uint64_t words[kWords + 1];
  std::size_t titleLength = pm::kSwitchTitleBytes;
  std::size_t used = 0;
  while (used < kWords && titleLength == pm::kSwitchTitleBytes) {
    std::uint64_t word;
    std::memcpy(&word, title + 8 * used, 8);
    if (const std::uint64_t zeros = ZeroBytes(word); zeros != 0) {
      titleLength = 8 * used + static_cast<std::size_t>(std::countr_zero(zeros)) / 8;
    }
    words[used] = UpperWord(word);
    std::memcpy(title + 8 * used, &words[used], 8);
    ++used;
  }
  words[used] = 0;

  if (exact_) return titleLength == length_ && std::memcmp(title, name_, length_) == 0;
  if (length_ == 0) return true;
  if (length_ > titleLength) return false;

  // Each word holds eight places the name could start at; a place is a candidate when the
  // name's first two bytes are there, and a candidate is confirmed by a full compare.
  const std::size_t places = titleLength - length_ + 1;
  for (std::size_t k = 0; 8 * k < places; ++k) {
    std::uint64_t differ = words[k] ^ first_;
    if (length_ > 1) differ |= ((words[k] >> 8) | (words[k + 1] << 56)) ^ second_;
    for (std::uint64_t hits = ZeroBytes(differ); hits != 0; hits &= hits - 1) {
      const std::size_t at = 8 * k + static_cast<std::size_t>(std::countr_zero(hits)) / 8;
      if (at >= places) return false;
      if (std::memcmp(title + at, name_, length_) == 0) return true;
    }
  }
  return false;
}

}  // namespace quarvel::engine
