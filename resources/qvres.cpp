#include "resources/qvres.h"

#include <algorithm>
#include <tuple>

#include "platform/system/module_seal.h"
#include "resources/resource_table.h"

namespace {

using quarvel::resources::kResourceByteCount;
using quarvel::resources::kResourceBytes;
using quarvel::resources::kResourceEntries;
using quarvel::resources::kResourceEntryCount;
using quarvel::resources::ResourceEntry;

bool Before(const ResourceEntry& entry, std::tuple<std::uint32_t, std::uint32_t> key) {
  return std::tie(entry.type, entry.id) < key;
}

// Filled in after linking with the digest of the module's mapped bytes; the loader
// refuses the module when they no longer match (a file damaged on disk).
[[gnu::section(".note.quarvel.seal"), gnu::used, gnu::aligned(4)]] const quarvel::platform::SealNote
    kSeal{};

}  // namespace

extern "C" __attribute__((visibility("default"))) const unsigned char* QvResource(
    uint32_t type, uint32_t id, uint32_t* size) {
  const ResourceEntry* end = kResourceEntries + kResourceEntryCount;
  const auto key = std::make_tuple(type, id);
  const ResourceEntry* found = std::lower_bound(kResourceEntries, end, key, Before);
  // An entry must lie inside the bytes, with the NUL that follows it: a table damaged on
  // disk answers "no such resource" rather than a pointer outside the module.
  const bool inside = found != end && found->type == type && found->id == id &&
                      found->offset < kResourceByteCount &&
                      found->size < kResourceByteCount - found->offset &&
                      kResourceBytes[found->offset + found->size] == '\0';
  if (!inside) {
    if (size != nullptr) *size = 0;
    return nullptr;
  }
  if (size != nullptr) *size = found->size;
  return kResourceBytes + found->offset;
}
