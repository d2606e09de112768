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

// Bit i set: the name's first (or second) byte stands at place i of the title.
using PlaceMask = std::uint64_t;

// The last byte of a field always counts as its end.
constexpr PlaceMask kFieldEnd = PlaceMask{1} << (pm::kSwitchTitleBytes - 1);

#if defined(__SSE2__)

[[gnu::always_inline]] inline __m128i UpperBytes(__m128i bytes) {
  // Signed compares: bytes of 0x80 and above are negative, so never letters.
  const __m128i lower = _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('a' - 1)),
                                      _mm_cmplt_epi8(bytes, _mm_set1_epi8('z' + 1)));
  return _mm_xor_si128(bytes, _mm_and_si128(lower, _mm_set1_epi8(0x20)));
}

// The title's length and the places where the name's first and second bytes stand in it,
// upper-cased; with kUpper, the title is upper-cased on the way and written to `upper`.
template <bool kUpper>
[[gnu::always_inline]] inline std::size_t FindPlaces(const char* title, char* upper, char first,
                                                     char second, PlaceMask& firsts,
                                                     PlaceMask& seconds) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i firstBytes = _mm_set1_epi8(first);
  const __m128i secondBytes = _mm_set1_epi8(second);
  PlaceMask nuls = kFieldEnd;
  firsts = 0;
  seconds = 0;
  for (std::size_t part = 0; part < 4; ++part) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(title + 16 * part));
    if constexpr (kUpper) {
      bytes = UpperBytes(bytes);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(upper + 16 * part), bytes);
    }
    const auto shift = static_cast<int>(16 * part);
    const auto places = [&](__m128i wanted) {
      return PlaceMask(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, wanted)))) << shift;
    };
    nuls |= places(zero);
    firsts |= places(firstBytes);
    seconds |= places(secondBytes);
  }
  return static_cast<std::size_t>(std::countr_zero(nuls));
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

template <bool kUpper>
[[gnu::always_inline]] inline std::size_t FindPlaces(const char* title, char* upper, char first,
                                                     char second, PlaceMask& firsts,
                                                     PlaceMask& seconds) {
  const std::uint64_t firstBytes = kOnes * static_cast<unsigned char>(first);
  const std::uint64_t secondBytes = kOnes * static_cast<unsigned char>(second);
  PlaceMask nuls = kFieldEnd;
  firsts = 0;
  seconds = 0;
  for (int k = 0; k < 8; ++k) {
    std::uint64_t word;
    std::memcpy(&word, title + 8 * k, 8);
    if constexpr (kUpper) {
      word = UpperWord(word);
      std::memcpy(upper + 8 * k, &word, 8);
    }
    nuls |= ZeroByteBits(word) << (8 * k);
    firsts |= ZeroByteBits(word ^ firstBytes) << (8 * k);
    seconds |= ZeroByteBits(word ^ secondBytes) << (8 * k);
  }
  return static_cast<std::size_t>(std::countr_zero(nuls));
}

#endif

// Whether the title's bytes from `at` on, upper-cased, equal the name. Reading the title
// as it was, not the upper-cased copy just written, keeps the loads clear of those stores.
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

template <bool kUpper>
[[gnu::always_inline]] inline bool TitleMatcher::Test(std::conditional_t<kUpper, char, const char>* title) const {
  const char first = length_ > 0 ? name_[0] : '\0';
  const char second = length_ > 1 ? name_[1] : '\0';
  PlaceMask firsts = 0;
  PlaceMask seconds = 0;
  char upper[pm::kSwitchTitleBytes];
  const std::size_t titleLength = FindPlaces<kUpper>(title, upper, first, second, firsts, seconds);
  const auto equal = [&](const char* at) {
    return kUpper ? EqualsUpper(at, name_, length_) : std::memcmp(at, name_, length_) == 0;
  };

  bool matches = false;
  if (exact_) {
    matches = titleLength == length_ && equal(title);
  } else if (length_ == 0) {
    matches = true;
  } else if (length_ <= titleLength) {
    // A place is a candidate when the name's first byte stands there and its second byte
    // right after; each candidate is confirmed by comparing the rest.
    const std::size_t places = titleLength - length_ + 1;  // at most 63
    PlaceMask candidates = length_ > 1 ? firsts & (seconds >> 1) : firsts;
    candidates &= (PlaceMask{1} << places) - 1;
    for (; candidates != 0 && !matches; candidates &= candidates - 1) {
      matches = equal(title + std::countr_zero(candidates));
    }
  }
  if constexpr (kUpper) {
    std::memcpy(title, upper, sizeof upper);
    title[pm::kSwitchTitleBytes - 1] = '\0';
  }
  return matches;
}

bool TitleMatcher::UpperAndMatch(char (&title)[pm::kSwitchTitleBytes]) const {
  return Test<true>(title);
}

bool TitleMatcher::Matches(const char (&title)[pm::kSwitchTitleBytes]) const {
  return Test<false>(title);
}

void UpperTitleField(char (&title)[pm::kSwitchTitleBytes]) {
  const TitleMatcher none("", 0, true);
  none.UpperAndMatch(title);
}

}  // namespace quarvel::engine
