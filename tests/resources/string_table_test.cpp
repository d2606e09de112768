// The rules the system relies on in the resource module's string table, checked on the
// built module through the same loader the programs use.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "hook/engine/key_table.h"
#include "platform/system/modules.h"

namespace quarvel {
namespace {

using engine::KeyTable;

class StringTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char failName[32] = "";
    ASSERT_EQ(platform::DosLoadModule(failName, sizeof failName, "QVRES", &module_), 0u);
  }
  void TearDown() override { platform::DosFreeModule(module_); }

  std::string String(pm::ULONG id) const {
    char text[1024];
    return platform::WinLoadString(0, module_, id, sizeof text, text) > 0 ? text : "";
  }
  std::string KeyName(int index) const { return String(6000 + static_cast<pm::ULONG>(index)); }

  pm::HMODULE module_ = 0;
};

TEST_F(StringTableTest, EveryIdTheProgramsLoadResolves) {
  std::set<pm::ULONG> ids = {4001, 4002, 4003, 4004, 4005, 4007, 4008, 4009, 4010, 4011,
                             4012, 4013, 4014, 4016, 4017};
  ids.insert({4080, 4081});  // the tray menu
  for (pm::ULONG id = 5000; id <= 5043; ++id) ids.insert(id);
  for (pm::ULONG id = 6000; id <= 6445; ++id) ids.insert(id);
  for (pm::ULONG id : ids) EXPECT_NE(String(id), "") << "string " << id;
}

TEST_F(StringTableTest, KeyNamesAreUniqueShortAndTypeableWithoutQuoting) {
  std::map<std::string, int> seen;
  for (int index = 0; index < engine::kKeyCount; ++index) {
    const std::string name = KeyName(index);
    EXPECT_LE(name.size(), 20u) << name;
    for (char c : name) {
      const bool allowed = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '_' || c == '=';
      EXPECT_TRUE(allowed) << "key index " << index << ": " << name;
    }
    const auto [entry, added] = seen.emplace(name, index);
    EXPECT_TRUE(added) << name << " names key indexes " << entry->second << " and " << index;
  }
}

// A modified key is named by its modifier's prefix and the key's own name. The right Ctrl
// key carries the Ctrl flag itself, so its own flag is not a modifier of its name.
TEST_F(StringTableTest, ModifiedKeysArePrefixAndTheNameOfTheKeyAlone) {
  const std::map<engine::KeyCode, pm::ULONG> prefixIds = {
      {engine::kModAlt, 4007}, {engine::kModCtrl, 4008}, {engine::kModShift, 4009},
      {engine::kModCtrl | engine::kModShift, 4010}};
  constexpr std::uint8_t kRightCtrl = 0x5B, kSysRq = 0x54;

  for (int index = 0; index < engine::kKeyCount; ++index) {
    const engine::KeyCode code = KeyTable[static_cast<std::size_t>(index)];
    const auto scan = static_cast<std::uint8_t>(code >> 8);
    engine::KeyCode modifiers = code & 0x07;
    engine::KeyCode alone = 0;
    if (scan == kRightCtrl) {
      modifiers &= static_cast<engine::KeyCode>(~engine::kModCtrl);
      alone = engine::kModCtrl;
    }
    if (modifiers == 0) continue;
    const std::string prefix = String(prefixIds.at(modifiers));
    const std::string name = KeyName(index);
    if (scan == kSysRq) {  // SysRq exists only with Alt
      EXPECT_EQ(name, prefix + "SysRq");
      continue;
    }
    const int base = engine::KeyIndexOf(engine::MakeKeyCode(scan, alone));
    ASSERT_GE(base, 0) << "key index " << index << " has no unmodified key";
    EXPECT_EQ(name, prefix + KeyName(base)) << "key index " << index;
  }
  EXPECT_EQ(KeyName(245), "RightCtrl");
  EXPECT_EQ(KeyName(87), String(4007) + "RightCtrl");
  EXPECT_EQ(KeyName(320), String(4009) + "RightCtrl");
  EXPECT_EQ(KeyName(84), String(4007) + "SysRq");
}

}  // namespace
}  // namespace quarvel
