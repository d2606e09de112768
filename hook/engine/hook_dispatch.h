// The decision taken for each input message: which key was pressed, and what its binding does.
#pragma once

#include "platform/pm/records.h"

namespace quarvel::engine {

// The key index pressed by a WM_CHAR message, or -1 when the message is no key-down
// that the hook looks at (another message, a release, a pure modifier, a key the
// table does not hold).
int PressedKeyIndex(const pm::QMSG& message);

// Carries out the binding of key index `keyIndex` (0-445). Returns 1 when the message is
// consumed, 0 when it goes on to the application. The caller holds the engine lock.
int DispatchKey(pm::HAB hab, int keyIndex);

}  // namespace quarvel::engine
