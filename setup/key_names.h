// The key names of the run, loaded from the resource module: entry i names key index i.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hook/engine/key_table.h"
#include "platform/pm/pm_types.h"

namespace quarvel::setup {

inline constexpr pm::ULONG kKeyNameFirstId = 6000;

class KeyNameTable {
 public:
  // Sets the name of key index `index`, once per index; when two keys hold the same name,
  // a lookup finds the lower index.
  void Set(int index, std::string name);

  // The key index named exactly `name` (case-sensitive), or -1.
  int Find(std::string_view name) const;

  // The name of key index `index`, or null when it was not loaded.
  const std::string* Name(int index) const;

 private:
  std::array<std::optional<std::string>, engine::kKeyCount> names_;
  // Looked up by string_view, without making a string for every key word.
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };
  std::unordered_map<std::string, int, Hash, std::equal_to<>> indexes_;
};

}  // namespace quarvel::setup
