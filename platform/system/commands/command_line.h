// Commands as the profile stores them.
//
// A command is an argument vector: each argument followed by one NUL byte, the program
// first ("loginctl\0lock-session\0"). Several commands may be given as alternatives,
// separated by an empty argument (one more NUL): "loginctl\0lock-session\0\0xdg-screensaver\0lock\0".
// They are tried in order until one succeeds. No shell ever sees the text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quarvel::platform {

using Command = std::vector<std::string>;
using Alternatives = std::vector<Command>;

// Splits a stored block into its alternatives. Bytes after the last NUL count as one more
// argument; empty commands are dropped.
Alternatives ParseCommands(std::string_view block);

// The stored block for `alternatives` (the inverse of ParseCommands).
std::string FormatCommands(const Alternatives& alternatives);

// The alternatives stored under application "Platform", key `key`, in the user profile
// (then the system profile); `defaults` when neither holds the key or it holds no command.
Alternatives ConfiguredCommands(const char* key, const Alternatives& defaults);

// The same, except that a setting which is there but names no command, or is too long to
// be one, is no setting to fall back from: the result is empty and `problem` says why.
Alternatives ConfiguredCommandsOrProblem(const char* key, const Alternatives& defaults,
                                         std::string& problem);

}  // namespace quarvel::platform
