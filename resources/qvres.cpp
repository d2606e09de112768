#include "resources/qvres.h"

#include <algorithm>
#include <tuple>

#include "resources/resource_table.h"

namespace {

using quarvel::resources::kResourceBytes;
using quarvel::resources::kResourceEntries;
using quarvel::resources::kResourceEntryCount;
using quarvel::resources::ResourceEntry;

bool Before(const ResourceEntry& entry, std::tuple<std::uint32_t, std::uint32_t> key) {
  return std::tie(entry.type, entry.id) < key;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) const unsigned char* QvResource(
    uint32_t type, uint32_t id, uint32_t* size) {
  const ResourceEntry* end = kResourceEntries + kResourceEntryCount;
  const auto key = std::make_tuple(type, id);
  const ResourceEntry* found = std::lower_bound(kResourceEntries, end, key, Before);
  if (found == end || found->type != type || found->id != id) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  if (size != nullptr) *size = found->size;
  return kResourceBytes + found->offset;
}
