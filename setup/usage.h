// The usage text, printed when a run has nothing to do.
#pragma once

#include "setup/setup_context.h"

namespace quarvel::setup {

void PrintUsage(SetupContext& context);

}  // namespace quarvel::setup
