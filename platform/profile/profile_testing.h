// Test hooks of the profile store. Production code never calls these.
#pragma once

#include <string>

namespace quarvel::platform::testing {

// Points handle 0's system profile at another file; an empty path restores the default.
void SetSystemProfilePath(const std::string& path);

}  // namespace quarvel::platform::testing
