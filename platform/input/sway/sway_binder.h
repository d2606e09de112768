// Chords on sway, over its IPC: a key table combination is bound by its physical key in
// the default mode (sway_commands.h) and unbound the same way, all changes of a round in
// one command list, each with its own result in sway's answer. Chords that sway's own
// configuration binds (its included files too, any keysym spelling or bindcode) are the
// user's: they are reported as taken and never bound over. A `binding` event of one of Quarvel's chords is a press; a
// configuration reload (sway reports it as a `workspace` event, "reload") drops every
// runtime binding, so it is a loss, and the configuration is read again; the `shutdown`
// event or the end of the connection is sway going away.
#pragma once

#include <memory>

#include "platform/input/binding_sync/binder.h"

namespace quarvel::platform::input {

// Connects to $SWAYSOCK when started.
std::unique_ptr<Binder> MakeSwayBinder();

}  // namespace quarvel::platform::input
