// A help table from a resource: which panel explains which window and menu item.
//
//   index 520            the panel of the help index (SC_HELPINDEX)
//   using 521            the panel on using help (HM_DISPLAY_HELP with 0, 0)
//   window 301 506       window 301's general help (SC_HELPEXTENDED)
//   item 306 510         help for item 306 of the window above it
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pm/pm_types.h"

namespace quarvel::platform::win {

struct HelpWindowEntry {
  pm::ULONG extendedPanel = 0;
  std::map<pm::ULONG, pm::ULONG> itemPanels;  // item id -> panel
};

struct HelpTable {
  pm::ULONG indexPanel = 0;
  pm::ULONG usingPanel = 0;
  std::map<pm::ULONG, HelpWindowEntry> windows;  // window (resource) id -> entry
};

std::optional<HelpTable> ParseHelpTable(std::string_view source, std::string* error);

}  // namespace quarvel::platform::win
