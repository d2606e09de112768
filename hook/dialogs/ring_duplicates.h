// The names that clash in the toggle ring, for the message that OK shows.
#pragma once

#include <string>

#include "hook/engine/definition_set.h"

namespace quarvel::dialogs {

// The names that occur more than once among the entries before the first empty one, each
// with the places that hold it ("MAIL (1 and 3)", "NEWS (2, 4 and 5)"), joined by "; ";
// empty when every name is different.
std::string RingDuplicates(const decltype(engine::DefinitionSet::togname)& ring);

}  // namespace quarvel::dialogs
