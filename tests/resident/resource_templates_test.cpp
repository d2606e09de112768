// The readers of menus, accelerator tables and help tables: what they build, and that a
// malformed resource is refused with the line named rather than half read.
#include <gtest/gtest.h>

#include "platform/win/accel_table.h"
#include "platform/win/help_table.h"
#include "platform/win/menu_template.h"

using namespace quarvel::platform::win;

// The C++ literal doubles the escapes, so the parser itself sees \" and \t and has to turn them
// into a quote and a tab. Ids may be decimal or hexadecimal.
TEST(MenuTemplate, NestsPullDownsAndKeepsTextsAndIds) {
  std::string error;
  const auto menu = ParseMenuTemplate(
      "# comment\n"
      "submenu \"~Keys\"\n"
      "  item 306 \"~Define \\\"keys\\\"\\tCtrl+D\"\n"
      "  separator\n"
      "  submenu \"More\"\n"
      "    item 0x8014 \"Help\"  # trailing comment\n"
      "  end\n"
      "end\n"
      "item 303 \"Hide\"\n",
      &error);
  ASSERT_TRUE(menu) << error;
  ASSERT_EQ(menu->size(), 2u);
  const MenuTemplateItem& keys = (*menu)[0];
  EXPECT_EQ(keys.text, "~Keys");
  // A separator takes a place of its own: item 306, the separator and the pull-down "More" make
  // three.
  ASSERT_EQ(keys.items.size(), 3u);
  EXPECT_EQ(keys.items[0].id, 306u);
  EXPECT_EQ(keys.items[0].text, "~Define \"keys\"\tCtrl+D");
  EXPECT_TRUE(keys.items[1].separator);
  ASSERT_EQ(keys.items[2].items.size(), 1u);
  EXPECT_EQ(keys.items[2].items[0].id, 0x8014u);
  EXPECT_EQ((*menu)[1].id, 303u);
}

TEST(MenuTemplate, RefusesMalformedMenus) {
  const struct {
    const char* source;
    const char* error;
  } cases[] = {
      {"submenu \"A\"\n", "submenu without end"},
      {"end\n", "line 1: end without submenu"},
      {"item x \"A\"\n", "line 1: expected"},
      {"item 3 \"unterminated\n", "line 1: bad quoted text"},
      {"\nitem 3 \"bad \\q escape\"\n", "line 2: bad quoted text"},
      {"item 3\n", "line 1: expected"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseMenuTemplate(c.source, &error)) << c.source;
    // rfind from position 0 tests for a prefix, so a message may go on with details after the
    // expected part.
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << c.source << " gave " << error;
  }
}

TEST(AccelTable, ReadsKeysAndCommands) {
  std::string error;
  const auto table = ParseAccelTable("key \"Ctrl+D\" 306\nkey \"Alt+F4\" 0x8004\n", &error);
  ASSERT_TRUE(table) << error;
  ASSERT_EQ(table->size(), 2u);
  EXPECT_EQ((*table)[0].keys, "Ctrl+D");
  EXPECT_EQ((*table)[0].command, 306u);
  EXPECT_EQ((*table)[1].command, 0x8004u);
  // Refused here are an empty key name, a key name without quotes and a key without a command.
  for (const char* bad : {"key \"\" 306\n", "key Ctrl+D 306\n", "key \"Ctrl+D\"\n"}) {
    EXPECT_FALSE(ParseAccelTable(bad, &error)) << bad;
  }
}

// An item line belongs to the last window line before it, so 306 is filed under window 301 and
// item 1 under window 441.
TEST(HelpTable, MapsWindowsAndItemsToPanels) {
  std::string error;
  const auto table = ParseHelpTable(
      "index 520\nusing 521\nwindow 301 506\n item 306 510\nwindow 441 600\n item 1 601\n", &error);
  ASSERT_TRUE(table) << error;
  EXPECT_EQ(table->indexPanel, 520u);
  EXPECT_EQ(table->usingPanel, 521u);
  EXPECT_EQ(table->windows.at(301).extendedPanel, 506u);
  EXPECT_EQ(table->windows.at(301).itemPanels.at(306), 510u);
  EXPECT_EQ(table->windows.at(301).itemPanels.count(1), 0u) << "items belong to the window above them";
  EXPECT_EQ(table->windows.at(441).itemPanels.at(1), 601u);
  EXPECT_FALSE(ParseHelpTable("item 306 510\n", &error)) << "an item needs a window";
  // A window line needs its help panel as well as its number.
  EXPECT_FALSE(ParseHelpTable("window 301\n", &error));
}
