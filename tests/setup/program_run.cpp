#include "tests/setup/program_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace quarvel::testing {

namespace {

std::string ReadToEnd(int fd) {
  std::string bytes;
  char chunk[4096];
  for (ssize_t got; (got = ::read(fd, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

}  // namespace

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& folder, const std::string& outputFile) {
  // Everything the child needs is made before the fork: a test may run programs from
  // several threads, and the child of a threaded process must not allocate.
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return {};
  // Standard error goes to a file, so that neither stream can block the other's reading.
  std::FILE* errFile = std::tmpfile();
  if (errFile == nullptr) return {};
  ::fcntl(::fileno(errFile), F_SETFD, FD_CLOEXEC);
  const pid_t child = ::fork();
  if (child < 0) return {};
  if (child == 0) {
    const int out =
        outputFile.empty() ? pipeEnds[1] : ::open(outputFile.c_str(), O_WRONLY | O_CLOEXEC);
    if (out < 0) ::_exit(127);
    ::dup2(out, STDOUT_FILENO);
    ::dup2(::fileno(errFile), STDERR_FILENO);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    if (::chdir(folder.c_str()) != 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  ProgramResult result;
  result.out = ReadToEnd(pipeEnds[0]);
  ::close(pipeEnds[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  ::lseek(::fileno(errFile), 0, SEEK_SET);
  result.err = ReadToEnd(::fileno(errFile));
  std::fclose(errFile);
  return result;
}

}  // namespace quarvel::testing
