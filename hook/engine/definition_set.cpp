#include "hook/engine/definition_set.h"

namespace quarvel::engine {

DefinitionSet BuiltInDefinitions() {
  DefinitionSet set{};
  set.loopflag = 1;
  set.skiphide = 1;
  set.defs[kShowMainKeyIndex] = HOTVIEW;
  return set;
}

void TerminateNames(DefinitionSet& set) {
  for (NameField& name : set.sessname) name.back() = '\0';
  for (NameField& name : set.togname) name.back() = '\0';
}

}  // namespace quarvel::engine
