// Whether the display Qt is about to connect to answers. Qt ends the process (abort) when
// no platform plug-in it tries can reach its display; asking first lets the program end
// cleanly instead, with one line saying why.
#pragma once

#include <string>

namespace quarvel::platform::win {

// Empty when a platform Qt will try reaches its display, or needs none (offscreen, ...);
// else what could not be reached, as one phrase ("cannot reach the X display :59").
std::string UnreachableDisplay();

}  // namespace quarvel::platform::win
