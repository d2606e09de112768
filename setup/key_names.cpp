#include "setup/key_names.h"

#include <cstddef>
#include <utility>

namespace quarvel::setup {

void KeyNameTable::Set(int index, std::string name) {
  const auto [entry, added] = indexes_.try_emplace(name, index);
  if (!added && entry->second > index) entry->second = index;
  names_[static_cast<std::size_t>(index)] = std::move(name);
}

int KeyNameTable::Find(std::string_view name) const {
  // The map gives the answer of a search from key index 0 upward, without the search.
  const auto entry = indexes_.find(name);
  return entry == indexes_.end() ? -1 : entry->second;
}

const std::string* KeyNameTable::Name(int index) const {
  if (index < 0 || index >= engine::kKeyCount) return nullptr;
  const auto& slot = names_[static_cast<std::size_t>(index)];
  return slot ? &*slot : nullptr;
}

}  // namespace quarvel::setup
