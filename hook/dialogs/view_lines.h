// The lines of the view dialog: one per bound key, the key's name in the first 22 columns
// and, from column 23, the name of the function or session bound to it.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

#include "hook/engine/definition_set.h"
#include "platform/pm/pm_types.h"

namespace quarvel::dialogs {

inline constexpr std::size_t kViewLineBytes = 64;      // 63 characters and the NUL
inline constexpr std::size_t kKeyNameColumns = 22;     // the bound name starts in column 23
inline constexpr std::size_t kBoundNameBytes = 42;     // 41 characters and the NUL
inline constexpr pm::ULONG kFunctionNameBase = 5000;   // string id of binding code 0
inline constexpr pm::ULONG kKeyNameBase = 6000;        // string id of key index 0

using ViewLine = std::array<char, kViewLineBytes>;

// Copies string `id` into `buffer` of `limit` bytes, NUL-terminated; a missing string
// leaves the empty text. WinLoadString with the registered resource module does this.
using StringLoader = std::function<void(pm::ULONG id, pm::LONG limit, char* buffer)>;

// The line of key `keyIndex` bound to `code` (a function or a session slot).
ViewLine BuildViewLine(int keyIndex, engine::BindingCode code, const engine::DefinitionSet& defs,
                       const StringLoader& load);

// The lines of every bound key, in key-index order. Keys bound to nothing, and codes past
// the last session slot (which do nothing either), have no line.
std::vector<ViewLine> BuildViewLines(const engine::DefinitionSet& defs, const StringLoader& load);

// The bound name of a line: its text from column 23 (empty for a shorter line).
const char* BoundNameOf(const char* line);

}  // namespace quarvel::dialogs
