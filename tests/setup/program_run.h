// Running a built program as a user would: in a given folder, with its standard output
// and standard error captured.
#pragma once

#include <string>
#include <vector>

namespace quarvel::testing {

struct ProgramResult {
  std::string out;  // standard output, byte for byte
  std::string err;  // standard error
  int exitCode = -1;  // -1 when the program did not exit normally
};

// Runs `program` with `arguments` (argument 0 is the program's path) in folder `folder`,
// with the environment of the test process. With `outputFile` set, standard output goes
// to that file (such as /dev/full) instead of being captured.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::string& outputFile = "");

}  // namespace quarvel::testing
