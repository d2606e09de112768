// qvsetup: edits the hot-key definition profile from the command line or from text files,
// and lists the definitions, the keywords and the key names.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "setup/run_setup.h"

int main(int argc, char** argv) {
  try {
    // A text file of many lines prints a message for each: into a file or a pipe, write them
    // in large blocks (a terminal keeps its line buffering).
    if (::isatty(STDOUT_FILENO) == 0) std::setvbuf(stdout, nullptr, _IOFBF, 1 << 16);
    const int code = quarvel::setup::RunSetup(argc, argv, stdout);
    // The exit code tells whether the profile was written; output that was lost is told
    // on standard error, without changing it.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
      std::fprintf(stderr, "qvsetup: cannot write the output: %s\n", std::strerror(errno));
    }
    return code;
  } catch (...) {
    // Only running out of memory can throw; nothing has been written in that case.
    std::fputs("Error: out of memory\n", stdout);
    return 255;
  }
}
