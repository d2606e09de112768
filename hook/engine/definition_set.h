// The record of everything the user defines, laid out exactly as the profile stores it.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>

#include "hook/engine/binding_code.h"
#include "hook/engine/key_table.h"

namespace quarvel::engine {

static_assert(std::endian::native == std::endian::little,
              "the stored blocks are the members' bytes, which are little-endian");

inline constexpr std::size_t kNameBytes = 84;  // 83 characters and the terminating NUL
inline constexpr int kFlagEntries = 33;        // entry 0: the toggle ring; entry s + 1: slot s

using NameField = std::array<char, kNameBytes>;

struct DefinitionSet {
  std::array<BindingCode, kKeyCount> defs;
  std::array<NameField, kSessionSlots> sessname;
  std::array<std::uint16_t, kFlagEntries> sessflag;  // maximize on arrival
  std::array<std::uint16_t, kFlagEntries> exacflag;  // whole title must equal the name
  std::array<NameField, kToggleSlots> togname;
  std::uint32_t skipflag;  // ring steps pass over minimized or hidden windows
  std::uint32_t loopflag;  // a repeated switch goes on to the next window of the name
  std::uint32_t skiphide;  // switches pass over invisible or not-jumpable entries
};

static_assert(sizeof(DefinitionSet::defs) == 892);
static_assert(sizeof(DefinitionSet::sessname) == 2688);
static_assert(sizeof(DefinitionSet::sessflag) == 66);
static_assert(sizeof(DefinitionSet::exacflag) == 66);
static_assert(sizeof(DefinitionSet::togname) == 2688);

// The key index of Ctrl+Shift+0, bound to HOTVIEW by default.
inline constexpr int kShowMainKeyIndex = 339;

// Every member zero, except loopflag = 1, skiphide = 1 and Ctrl+Shift+0 bound to HOTVIEW.
DefinitionSet BuiltInDefinitions();

// Ends a name field whose first 83 bytes hold no NUL with one in its last byte, so that a
// stored name of 84 bytes cannot lead a search past its field. Other fields are left as
// they are, bytes after their NUL included.
void TerminateNames(DefinitionSet& set);

// The flag entry of session slot `slot` (0-31), and of the toggle ring.
constexpr int SessionFlagIndex(int slot) { return slot + 1; }
inline constexpr int kRingFlagIndex = 0;

}  // namespace quarvel::engine
