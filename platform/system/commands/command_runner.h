// Starting a command in the background: the caller never waits for it.
#pragma once

#include <functional>
#include <string>

#include "platform/system/commands/command_line.h"

namespace quarvel::platform {

// On a thread of its own, asks `source` for the alternatives (so that reading the
// settings happens off the caller's thread too); the first is spawned (argument vector,
// PATH search, no shell); when it cannot start or exits with a non-zero status the next
// is tried. If none succeeds, one line naming `purpose` goes to standard error. Every
// child is reaped. Returns at once.
void RunInBackground(std::function<Alternatives()> source, const std::string& purpose);

// Runs one command and waits for it: its exit status, or -1 when it could not start or
// ended by a signal.
int RunAndWait(const Command& command);

}  // namespace quarvel::platform
