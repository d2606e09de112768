// Chords on sway, over its IPC: a key table combination is bound with
// `bindsym --no-repeat <chord> nop quarvel:<key index>` and unbound with `unbindsym`, all
// changes of a round in one command list, each with its own result in sway's answer.
// Chords that sway's configuration binds are the user's: they are reported as taken and
// never bound over. A `binding` event of one of Quarvel's chords is a press; a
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
