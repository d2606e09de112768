// The generated table of the module's resources, sorted by (type, id).
#pragma once

#include <cstddef>
#include <cstdint>

namespace quarvel::resources {

struct ResourceEntry {
  std::uint32_t type;
  std::uint32_t id;
  std::uint32_t offset;  // into kResourceBytes
  std::uint32_t size;    // without the NUL that follows every resource
};

extern const ResourceEntry kResourceEntries[];
extern const std::size_t kResourceEntryCount;
extern const unsigned char kResourceBytes[];
extern const std::size_t kResourceByteCount;  // the size of kResourceBytes

}  // namespace quarvel::resources
