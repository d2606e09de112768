#include "platform/system/commands/command_runner.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <thread>
#include <vector>

extern char** environ;

namespace quarvel::platform {

int RunAndWait(const Command& command) {
  if (command.empty()) return -1;
  std::vector<char*> argv;
  argv.reserve(command.size() + 1);
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RunInBackground(std::function<Alternatives()> source, const std::string& purpose) {
  // The thread owns its data and is detached: a lock command may run for as long as the
  // screen stays locked, and nobody waits for it.
  std::thread([source = std::move(source), purpose] {
    for (const Command& command : source()) {
      if (RunAndWait(command) == 0) return;
    }
    std::fprintf(stderr, "quarvel: no command to %s succeeded.\n", purpose.c_str());
  }).detach();
}

}  // namespace quarvel::platform
