#include "hook/engine/title_matcher.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quarvel::engine {

namespace {

static_assert(std::endian::native == std::endian::little, "byte i of a word is bits 8i..8i+7");
static_assert(pm::kSwitchTitleBytes == 64, "a title's places fit one 64-bit mask");

// Bit i set: the name's first two bytes stand at place i of the title.
using PlaceMask = std::uint64_t;

#if defined(__SSE2__)

// Upper-cases the 64-byte field into `upper`; returns the title's length and the places
// where the name's first and second bytes stand.
std::size_t UpperAndFindPlaces(const char* title, char* upper, char first, char second,
                               PlaceMask& firsts, PlaceMask& seconds) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i beforeA = _mm_set1_epi8('a' - 1);
  const __m128i afterZ = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i firstBytes = _mm_set1_epi8(first);
  const __m128i secondBytes = _mm_set1_epi8(second);
  PlaceMask nuls = 0;
  firsts = 0;
  seconds = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(title + 16 * part));
    // Signed compares: bytes of 0x80 and above are negative, so never letters.
    const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, beforeA), _mm_cmplt_epi8(bytes, afterZ));
    bytes = _mm_xor_si128(bytes, _mm_and_si128(lower, caseBit));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + 16 * part), bytes);
    const auto shift = static_cast<int>(16 * part);
    nuls |= PlaceMask(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero)))) << shift;
    firsts |= PlaceMask(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, firstBytes))))
              << shift;
    seconds |= PlaceMask(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, secondBytes))))
               << shift;
  }
  return nuls == 0 ? pm::kSwitchTitleBytes : static_cast<std::size_t>(std::countr_zero(nuls));
}

#else

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Eight bytes at once: a byte is a lower-case letter when it is below 0x80, adding
// (0x80 - 'a') sets its top bit and adding (0x80 - 'z' - 1) does not.
std::uint64_t UpperWord(std::uint64_t word) {
  const std::uint64_t low7 = word & ~kHighBits;
  const std::uint64_t atLeastA = low7 + (0x80 - 'a') * kOnes;
  const std::uint64_t aboveZ = low7 + (0x80 - 'z' - 1) * kOnes;
  return word ^ (((atLeastA ^ aboveZ) & ~word & kHighBits) >> 2);
}

// One bit per byte equal to zero, exact: the top bit of each byte, gathered.
PlaceMask ZeroByteBits(std::uint64_t word) {
  const std::uint64_t high = ~(((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
  PlaceMask bits = 0;
  for (int i = 0; i < 8; ++i) bits |= ((high >> (8 * i + 7)) & 1u) << i;
  return bits;
}

std::size_t UpperAndFindPlaces(const char* title, char* upper, char first, char second,
                               PlaceMask& firsts, PlaceMask& seconds) {
  const std::uint64_t firstBytes = kOnes * static_cast<unsigned char>(first);
  const std::uint64_t secondBytes = kOnes * static_cast<unsigned char>(second);
  PlaceMask nuls = 0;
  firsts = 0;
  seconds = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint64_t word;
    std::memcpy(&word, title + 8 * k, 8);
    word = UpperWord(word);
    std::memcpy(upper + 8 * k, &word, 8);
    nuls |= ZeroByteBits(word) << (8 * k);
    firsts |= ZeroByteBits(word ^ firstBytes) << (8 * k);
    seconds |= ZeroByteBits(word ^ secondBytes) << (8 * k);
  }
  return nuls == 0 ? pm::kSwitchTitleBytes : static_cast<std::size_t>(std::countr_zero(nuls));
}

#endif

// Whether the title's bytes from `at` on, upper-cased, equal the name. It reads the title
// as it was before the upper-cased copy was written, which keeps the loads clear of the
// stores just made.
bool EqualsUpper(const char* title, const char* name, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i) {
    char c = title[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c & ~0x20);
    if (c != name[i]) return false;
  }
  return true;
}

}  // namespace

TitleMatcher::TitleMatcher(const char* name, std::size_t nameLength, bool exact)
    : name_(name), length_(nameLength), exact_(exact) {}

bool TitleMatcher::UpperAndMatch(char (&title)[pm::kSwitchTitleBytes]) const {
  const char first = length_ > 0 ? name_[0] : '\0';
  const char second = length_ > 1 ? name_[1] : '\0';
  PlaceMask firsts = 0;
  PlaceMask seconds = 0;
  char upper[pm::kSwitchTitleBytes];
  const std::size_t titleLength = UpperAndFindPlaces(title, upper, first, second, firsts, seconds);

  bool matches = false;
  if (exact_) {
    matches = titleLength == length_ && EqualsUpper(title, name_, length_);
  } else if (length_ == 0) {
    matches = true;
  } else if (length_ <= titleLength) {
    // A place is a candidate when the name's first byte stands there and its second byte
    // right after; each candidate is confirmed by comparing the rest.
    const std::size_t places = titleLength - length_ + 1;  // at most 64
    PlaceMask candidates = length_ > 1 ? firsts & (seconds >> 1) : firsts;
    if (places < 64) candidates &= (PlaceMask{1} << places) - 1;
    for (; candidates != 0 && !matches; candidates &= candidates - 1) {
      const auto at = static_cast<std::size_t>(std::countr_zero(candidates));
      matches = EqualsUpper(title + at, name_, length_);
    }
  }
  std::memcpy(title, upper, sizeof upper);
  return matches;
}

}  // namespace quarvel::engine
