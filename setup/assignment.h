// Binding a key to a function or a session, or naming a toggle place, from a key word and a
// target word as typed on the command line or in a text file.
#pragma once

#include <string_view>

#include "setup/setup_context.h"

namespace quarvel::setup {

// Longest name a session slot or toggle place holds.
inline constexpr std::size_t kMaxNameLength = engine::kNameBytes - 1;

// Changes context.definitions in memory. Returns 1 when a key was bound or a toggle place
// named, 0 when nothing was done (the caller then reports that nothing matched).
int AssignBinding(SetupContext& context, std::string_view keyWord, std::string_view targetWord,
                  const AssignFlags& flags);

}  // namespace quarvel::setup
