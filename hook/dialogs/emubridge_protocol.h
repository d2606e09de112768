// What Quarvel and its emulator-bridge helper (quarvel-emubridge) say to each other over
// the socket between them. The helper loads the bridge library in a process of its own,
// so a bridge that crashes, hangs or writes where it should not costs only its answers.
//
// All numbers are little-endian.
//   helper -> Quarvel, once the library is loaded:
//     status (1 byte: kReady, kNoEntry or kNotLoaded), text length (2), text (the loader's
//     reason for kNotLoaded)
//   Quarvel -> helper, one call:
//     function (2), length (2), data size (2), data (data size bytes)
//   helper -> Quarvel, its answer:
//     status (1 byte: kAnswered, kOverrun or kWrongLength), length (2), return code (2),
//     data (data size bytes, for kAnswered only)
// Quarvel ends the helper by closing its end of the socket, or kills it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel::dialogs::bridge {

inline constexpr const char* kHelperProgram = "quarvel-emubridge";

enum : std::uint8_t {
  kReady = 0,
  kNoEntry = 1,    // the library has no EMUCALL: no bridge, nothing to report
  kNotLoaded = 2,  // the library cannot be loaded
};

enum : std::uint8_t {
  kAnswered = 0,
  kOverrun = 1,      // the bridge wrote past its data
  kWrongLength = 2,  // it answered with a length of more bytes than its data has
};

inline constexpr std::size_t kCallHeaderBytes = 6;
inline constexpr std::size_t kAnswerHeaderBytes = 5;

// Past the data the helper hands the bridge, this many bytes that must stay as they are.
inline constexpr std::size_t kGuardBytes = 4096;
inline constexpr std::uint8_t kGuardByte = 0xA5;

inline void Put16(std::uint8_t* at, std::uint16_t value) {
  at[0] = static_cast<std::uint8_t>(value & 0xFF);
  at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline std::uint16_t Get16(const std::uint8_t* at) {
  return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

// Whether a call's length counts the bytes of its data (else, as in the count query, it
// is a number the bridge answers with).
inline bool LengthCountsBytes(std::uint16_t function, std::uint16_t length) {
  return !(function == 10 && length < 12);
}

}  // namespace quarvel::dialogs::bridge
