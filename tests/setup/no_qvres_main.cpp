// qvsetup as it runs where no resource module can be found: every module load fails.
#include <cstdio>

#include "platform/system/modules_testing.h"
#include "setup/run_setup.h"

int main(int argc, char** argv) {
  quarvel::platform::testing::SetModuleSearchFolders({});
  return quarvel::setup::RunSetup(argc, argv, stdout);
}
