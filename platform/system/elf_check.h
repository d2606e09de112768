// Checks a shared library file before the dynamic loader maps it, so that a damaged file
// (cut short, emptied, overwritten in part) is refused with a reason instead of faulting
// inside the loader (SIGBUS on a mapping past the end of the file, SIGSEGV on wild tables).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::platform {

// A part of the file the loader maps, as an offset from the load address.
struct MappedRange {
  std::uint64_t address;
  std::uint64_t size;  // the bytes that come from the file (not the zero-filled rest)
  bool executable;
};

struct CheckedModule {
  std::vector<MappedRange> ranges;
  bool sealed = false;
};

// Whether `path` is a shared library of this machine's kind whose headers, loadable
// segments and dynamic section all lie inside the file and agree with each other, and,
// when it carries a seal, whose bytes match it. `requireSeal` refuses a file
// without one. On success fills `checked`; else says why in `problem`.
bool CheckSharedLibraryFile(const std::string& path, bool requireSeal, CheckedModule* checked,
                            std::string* problem);

}  // namespace quarvel::platform
