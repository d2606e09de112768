/*
 * Checks the key table in both directions: KeyTable turns an index into a key code, and KeyIndexOf
 * turns a code back into its index. A code holds the scan code in its high byte and the modifier
 * bits in its low byte. Bindings are stored by this index, so a moved entry would attach them to
 * other keys. Unique codes make the reverse lookup unambiguous, and the last test compares it with
 * a plain search over every 16-bit value.
 */
#include "hook/engine/key_table.h"

#include <gtest/gtest.h>

#include <set>

namespace quarvel::engine {
namespace {

struct KnownKey {
  int index;
  KeyCode code;
};

TEST(KeyTable, KnownIndexesHoldTheirCodes) {
  const KnownKey known[] = {
      {0, 0x2800},   {21, 0x1E00},  {22, 0x2801},  {87, 0x5B03},  {98, 0x2C01},
      {99, 0x3000},  {101, 0x2E00}, {102, 0x2802}, {191, 0x2C02}, {192, 0x2000},
      {202, 0x0100}, {245, 0x5B02}, {247, 0x1F00}, {248, 0x2804}, {320, 0x5B06},
      {333, 0x2C04}, {334, 0x2806}, {339, 0x0B06}, {423, 0x2C06}, {424, 0x4600},
      {425, 0x3900}, {435, 0x2C00}, {436, 0x5F01}, {437, 0x5F02}, {438, 0x5F00},
      {439, 0x5F04}, {440, 0x5F06}, {441, 0x5601}, {445, 0x5606}};
  for (const KnownKey& key : known) {
    EXPECT_EQ(KeyTable[static_cast<std::size_t>(key.index)], key.code) << "index " << key.index;
    EXPECT_EQ(KeyIndexOf(key.code), key.index) << std::hex << key.code;
  }
}

TEST(KeyTable, CodesAreUniqueAndUseOnlyTheAllowedModifiers) {
  std::set<KeyCode> seen;
  for (int i = 0; i < kKeyCount; ++i) {
    const KeyCode code = KeyTable[static_cast<std::size_t>(i)];
    EXPECT_TRUE(seen.insert(code).second) << "duplicate at index " << i;
    const KeyCode mods = code & 0xFF;
    // Alt+Ctrl is accepted with scan code 0x5B alone, which is entry 0x5B03 at index 87; Alt+Shift
    // is not accepted at all.
    const bool allowed = mods == 0 || mods == kModAlt || mods == kModCtrl || mods == kModShift ||
                         mods == (kModCtrl | kModShift) ||
                         (mods == (kModAlt | kModCtrl) && (code >> 8) == 0x5B);
    EXPECT_TRUE(allowed) << "index " << i << " has modifiers " << mods;
  }
}

// Every section of the table carries its modifiers, apart from the right Ctrl entries.
TEST(KeyTable, SectionsCarryTheirModifiers) {
  struct Section {
    int first, last;
    KeyCode mods;
  };
  // The ranges join without gaps from 0 to 435. The entries from 436 on change modifiers from one
  // to the next, so they belong to no section.
  const Section sections[] = {{0, 21, 0},        {22, 98, kModAlt},   {99, 101, 0},
                              {102, 191, kModCtrl}, {192, 247, 0},    {248, 333, kModShift},
                              {334, 423, kModCtrl | kModShift},       {424, 435, 0}};
  for (const Section& s : sections) {
    for (int i = s.first; i <= s.last; ++i) {
      // These hold 0x5B03, 0x5B02 and 0x5B06, whose modifiers differ from those of the sections
      // around them.
      if (i == 87 || i == 245 || i == 320) continue;
      EXPECT_EQ(KeyTable[static_cast<std::size_t>(i)] & 0xFF, s.mods) << "index " << i;
    }
  }
}

TEST(KeyTable, FastLookupAgreesWithASearchFromIndexZero) {
  // The counter is wider than 16 bits on purpose: a 16-bit one would wrap from 0xFFFF to 0 and the
  // loop would not end.
  for (unsigned value = 0; value <= 0xFFFF; ++value) {
    const auto code = static_cast<KeyCode>(value);
    // Stays -1 for a code that no entry holds, which is also what KeyIndexOf must return for it.
    int searched = -1;
    for (int i = 0; i < kKeyCount; ++i) {
      if (KeyTable[static_cast<std::size_t>(i)] == code) {
        searched = i;
        break;
      }
    }
    ASSERT_EQ(KeyIndexOf(code), searched) << std::hex << value;
  }
}

}  // namespace
}  // namespace quarvel::engine
