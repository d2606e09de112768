// A menu template from a resource: pull-downs of items, each with its command id.
//
//   submenu "~Keys"
//     item 306 "~Define keys...\tCtrl+D"
//     separator
//   end
//
// A tilde marks the mnemonic letter; text after a tab is shown as the item's key.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/pm_types.h"

namespace quarvel::platform::win {

struct MenuTemplateItem {
  pm::ULONG id = 0;
  std::string text;
  bool separator = false;
  std::vector<MenuTemplateItem> items;  // a pull-down's items
};

// The top-level items of the template; nullopt, with `error` set, when it is malformed.
std::optional<std::vector<MenuTemplateItem>> ParseMenuTemplate(std::string_view source,
                                                               std::string* error);

}  // namespace quarvel::platform::win
