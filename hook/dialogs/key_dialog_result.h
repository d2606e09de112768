// What the caller of the key definition dialog needs after OK, besides the definitions in
// force: the definitions the dialog opened with, so that the user's edits can be told
// from what another program changed in the profile meanwhile.
#pragma once

#include "hook/engine/definition_set.h"

namespace quarvel::dialogs {

// The definitions the key definition dialog that last ended with OK opened with (before
// it seeded an empty toggle ring); the built-in definitions before any dialog has.
engine::DefinitionSet KeyDialogOpenedWith();

}  // namespace quarvel::dialogs
