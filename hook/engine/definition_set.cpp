#include "hook/engine/definition_set.h"

#include <cstring>

namespace quarvel::engine {

DefinitionSet BuiltInDefinitions() {
  DefinitionSet set{};
  set.loopflag = 1;
  set.skiphide = 1;
  set.defs[kShowMainKeyIndex] = HOTVIEW;
  return set;
}

void TerminateNames(DefinitionSet& set) {
  // A field that already holds its NUL keeps its last byte: the bytes after the NUL are
  // stored and read back with the block.
  const auto terminate = [](NameField& name) {
    if (std::memchr(name.data(), '\0', name.size() - 1) == nullptr) name.back() = '\0';
  };
  for (NameField& name : set.sessname) terminate(name);
  for (NameField& name : set.togname) terminate(name);
}

}  // namespace quarvel::engine
