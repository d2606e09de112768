// The text of Quarvel's sway commands, and the key of a `binding` event they cause.
//
// A key is bound by its keycode in sway's default mode, whatever mode is in force, with
// `mode default bindcode --no-repeat <chord> nop quarvel:<key index>`: sway runs the
// no-op and reports it in a `binding` event, which names the key.
#pragma once

#include <string>
#include <string_view>

namespace quarvel::platform::input {

std::string BindCommand(std::string_view chord, int keyIndex);
std::string UnbindCommand(std::string_view chord);

// The key index of a `binding` event that one of Quarvel's bindings ran, else -1.
int BoundKeyOfEvent(std::string_view payload);

}  // namespace quarvel::platform::input
