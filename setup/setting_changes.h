// Applying requested changes of the three global switching settings.
#pragma once

#include "setup/setup_context.h"

namespace quarvel::setup {

// Applies the requested changes in the order skip minimized, loop through all, hidden
// session bypass, each with its message. Returns true when any was requested (a change
// counts even when the value was already the same).
bool ApplySettingChanges(SetupContext& context, const SettingChanges& changes);

}  // namespace quarvel::setup
