// An accelerator table from a resource: one key a line, then the command it gives.
//
//   key "Ctrl+D" 306
//
// Keys are written as Qt's portable key sequences. A command from 0x8000 on is a system
// command of the frame (WM_SYSCOMMAND); any other is WM_COMMAND.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pm/pm_types.h"

namespace quarvel::platform::win {

struct Accelerator {
  std::string keys;
  pm::ULONG command;
};

std::optional<std::vector<Accelerator>> ParseAccelTable(std::string_view source, std::string* error);

}  // namespace quarvel::platform::win
