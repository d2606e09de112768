// The seal of a module built by this system: an ELF note that holds a digest of the whole
// file, written after linking (resources/seal_module.py). A module damaged on disk (cut,
// overwritten in part) no longer matches its seal and is refused before the dynamic loader
// maps any of it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel::platform {

// The note: name "Quarvel", type kSealNoteType, an 8-byte digest as its descriptor.
inline constexpr char kSealNoteName[] = "Quarvel";
inline constexpr std::uint32_t kSealNoteType = 0x5153;  // "SQ"

struct SealNote {
  std::uint32_t nameSize = sizeof kSealNoteName;
  std::uint32_t digestSize = sizeof(std::uint64_t);
  std::uint32_t type = kSealNoteType;
  char name[sizeof kSealNoteName] = {'Q', 'u', 'a', 'r', 'v', 'e', 'l', '\0'};
  unsigned char digest[8] = {};  // little-endian, filled in after linking
};
static_assert(sizeof(SealNote) == 28, "laid out as an ELF note, without padding");

// 64-bit FNV-1a, continued from `digest` over `bytes`.
inline std::uint64_t SealDigest(std::uint64_t digest, const unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    digest ^= bytes[i];
    digest *= 0x100000001b3ULL;
  }
  return digest;
}
inline constexpr std::uint64_t kSealDigestStart = 0xcbf29ce484222325ULL;

}  // namespace quarvel::platform
