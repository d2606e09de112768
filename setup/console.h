// Printing the configurator's messages: errors always, informational ones only while the
// run's informational switch is on.
#pragma once

#include "setup/setup_context.h"

namespace quarvel::setup {

__attribute__((format(printf, 2, 3))) void Say(SetupContext& context, const char* format, ...);
__attribute__((format(printf, 2, 3))) void Inform(SetupContext& context, const char* format, ...);

}  // namespace quarvel::setup
