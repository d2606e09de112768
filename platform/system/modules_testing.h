// Test hooks of the module loader. Production code never calls these.
#pragma once

#include <string>
#include <vector>

namespace quarvel::platform::testing {

// From now on modules are looked for only in `folders` (none: every load fails), not in the
// usual places; the system library path is not searched either.
void SetModuleSearchFolders(const std::vector<std::string>& folders);

// Back to the usual places.
void ResetModuleSearchFolders();

}  // namespace quarvel::platform::testing
