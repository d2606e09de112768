// Loading the resource module and the key names from it.
#pragma once

#include "setup/setup_context.h"

namespace quarvel::setup {

// Loads QVRES into context.resources and the names of key indexes 0 upward into
// context.keyNames, stopping at the first name that is missing. Returns false, having
// loaded nothing, when the module cannot be loaded.
bool LoadKeyNames(SetupContext& context);

}  // namespace quarvel::setup
