/*
 * Starts a KWin session server and a key-pressing helper as child processes and talks to both in
 * lines of text over pipes. The constructor reads the server's lines up to "ready" and keeps the
 * NAME=value pairs, which Use() later copies into this process's environment. Chord() starts the
 * helper on its first call with that environment, so Use() has to come before it. End() closes a
 * child's input and waits for it; a pid of -1 means there is no child.
 */
#include "tests/support/private_kwin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>

extern char** environ;

namespace quarvel::testing {

namespace {

constexpr auto kAnswerLimit = std::chrono::seconds(10);

}  // namespace

PrivateKWin::PrivateKWin() {
  server_ = Spawn({QV_KWIN_PYTHON, QV_KWIN_SESSION_SCRIPT, "serve"}, &error_);
  if (server_.pid < 0) return;
  for (std::string line; ReadLine(server_, &line);) {
    if (line == "ready") {
      ready_ = true;
      break;
    }
    if (line.rfind("error ", 0) == 0) {
      error_ = line.substr(6);
      return;
    }
    // Splits at the first '=', so "A=b=c" gives A and "b=c"; a line without one is dropped.
    const std::size_t equals = line.find('=');
    if (equals != std::string::npos)
      env_.emplace_back(line.substr(0, equals), line.substr(equals + 1));
  }
  if (!ready_ && error_.empty()) error_ = "the KWin session did not start";
}

PrivateKWin::~PrivateKWin() {
  // The key helper goes first, while the session it was started in still runs.
  End(keys_);
  End(server_);  // the server ends the session once its input closes
}

void PrivateKWin::Use() const {
  for (const auto& [name, value] : env_) setenv(name.c_str(), value.c_str(), 1);
  unsetenv("DISPLAY");
}

bool PrivateKWin::Chord(const std::vector<std::uint32_t>& evdevCodes) {
  if (!ready_) return false;
  if (keys_.pid < 0) {
    // In the session's environment, as set by Use().
    keys_ = Spawn({QV_KWIN_KEYS}, &error_);
    if (keys_.pid < 0) return false;
  }
  std::string command = "chord";
  for (const std::uint32_t code : evdevCodes) command += " " + std::to_string(code);
  command += "\n";
  if (write(keys_.in, command.data(), command.size()) != static_cast<ssize_t>(command.size())) {
    return false;
  }
  std::string answer;
  return ReadLine(keys_, &answer) && answer == "ok";
}

PrivateKWin::Child PrivateKWin::Spawn(const std::vector<std::string>& args, std::string* error) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) {
    *error = "no pipe";
    return {};
  }
  std::vector<std::string> words = args;
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves its copies without O_CLOEXEC, so the child keeps just these two pipe ends. The
  // others close at exec; a copy of in[1] left in the child would keep it from seeing its input
  // end.
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  Child child;
  const bool spawned =
      posix_spawn(&child.pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  // The child's ends must go from this process too, or ReadLine() could not see the output end.
  close(in[0]);
  close(out[1]);
  if (!spawned) {
    close(in[1]);
    close(out[0]);
    *error = "cannot start " + args[0];
    return {};
  }
  child.in = in[1];
  child.out = out[0];
  return child;
}

void PrivateKWin::End(Child& child) {
  if (child.pid < 0) return;
  close(child.in);
  // A child that does not end by itself within the limit is stopped.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  while (waitpid(child.pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, nullptr, 0);
      break;
    }
    poll(nullptr, 0, 10);
  }
  close(child.out);
  child = {};
}

bool PrivateKWin::ReadLine(const Child& child, std::string* line) {
  line->clear();
  // One deadline covers the whole line, however slowly its bytes arrive.
  const auto deadline = std::chrono::steady_clock::now() + kAnswerLimit;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{child.out, POLLIN, 0};
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) != 1) return false;
    // Child has no buffer for left-over text, so reading single bytes leaves the next line in the
    // pipe.
    char c = 0;
    if (read(child.out, &c, 1) != 1) return false;
    if (c == '\n') return true;
    *line += c;
  }
}

}  // namespace quarvel::testing
