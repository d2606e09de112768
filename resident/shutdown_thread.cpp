/*
 * Forwards to the platform's ShutdownSystem, so that callers need no platform header.
 */
#include "resident/shutdown_thread.h"

#include "platform/system/commands/session_commands.h"

namespace quarvel::resident {

void StartShutdownThread() { platform::ShutdownSystem(); }

}  // namespace quarvel::resident
