// One key press through the engine: which key was pressed, what its binding decides, the
// verdict handed to the input layer, and the decision carried out.
#pragma once

#include "platform/pm/records.h"

namespace quarvel::engine {

// The key index pressed by a WM_CHAR message, or -1 when the message is no key-down
// that the hook looks at (another message, a release, a pure modifier, a key the
// table does not hold).
int PressedKeyIndex(const pm::QMSG& message);

// Told whether the press is consumed after it is decided and before it is carried out,
// so that the input layer can let the keyboard go on before the windows are asked to
// change. It must not wait, nor take the engine lock.
struct VerdictCall {
  void (*call)(void* context, pm::BOOL consumed) = nullptr;
  void* context = nullptr;
};

// Decides the press of key index `keyIndex` (0-445), hands the verdict to `verdict`, then
// carries the decision out. Returns 1 when the message is consumed, 0 when it goes on to
// the application. The caller holds the engine lock.
int DispatchKey(pm::HAB hab, int keyIndex, VerdictCall verdict = {});

}  // namespace quarvel::engine
