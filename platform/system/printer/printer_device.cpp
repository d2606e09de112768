#include "platform/system/printer/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

extern char** environ;

namespace quarvel::platform {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kKeptErrorBytes = 4096;  // enough for the first line of any message

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Reads what the command wrote to its standard error so far, keeping the start of it.
// Returns false once the command has closed it.
bool DrainErrors(int fd, std::string& kept) {
  char chunk[1024];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) {
      const std::size_t room = kKeptErrorBytes - std::min(kKeptErrorBytes, kept.size());
      kept.append(chunk, std::min(room, static_cast<std::size_t>(got)));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
}

std::string FirstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (!line.empty()) return line;
    start = end + 1;
  }
  return {};
}

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() <= 0 ? 0 : static_cast<int>(left.count());
}

}  // namespace

const Alternatives& DefaultPrinterCommands() {
  static const Alternatives commands = {{"lp"}};
  return commands;
}

PrinterJob::~PrinterJob() {
  if (child_ > 0) Close();
}

bool PrinterJob::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool PrinterJob::Open() {
  const Alternatives commands = ConfiguredCommands(kPrinterCommandKey, DefaultPrinterCommands());
  for (const Command& command : commands) {
    if (Open(command)) return true;
  }
  return false;
}

bool PrinterJob::Open(const Command& command) {
  if (child_ > 0) Close();
  error_.clear();
  writeFailed_ = false;
  if (command.empty()) return Fail("no printer command is set");
  program_ = command.front();

  // The input is a socket rather than a pipe so that writing to a command that has gone
  // away reports EPIPE instead of ending this program with SIGPIPE.
  int input[2];
  int errors[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, input) != 0) {
    return Fail(program_ + ": " + std::strerror(errno));
  }
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    const int saved = errno;
    ::close(input[0]);
    ::close(input[1]);
    return Fail(program_ + ": " + std::strerror(saved));
  }
  ::shutdown(input[1], SHUT_RD);
  ::shutdown(input[0], SHUT_WR);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, errors[1], STDERR_FILENO);

  std::vector<char*> argv;
  for (const std::string& argument : command) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  ::close(errors[1]);
  if (spawned != 0) {
    ::close(input[1]);
    ::close(errors[0]);
    return Fail(program_ + ": " + std::strerror(spawned));
  }
  child_ = child;
  input_ = input[1];
  errors_ = errors[0];
  ::fcntl(errors_, F_SETFL, O_NONBLOCK);
  return true;
}

void PrinterJob::Write(const void* bytes, std::size_t count) {
  if (input_ < 0 || writeFailed_) return;
  const auto deadline = Clock::now() + std::chrono::seconds(kWaitSeconds);
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t sent = ::send(input_, next, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      next += sent;
      count -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && MillisecondsUntil(deadline) > 0) {
      // Wait for room, reading the command's messages meanwhile so that it never blocks
      // on a full error pipe while we block on its full input.
      pollfd waits[2] = {{input_, POLLOUT, 0}, {errors_, POLLIN, 0}};
      const nfds_t waitCount = errors_ >= 0 ? 2 : 1;
      if (::poll(waits, waitCount, MillisecondsUntil(deadline)) > 0 && waitCount == 2 &&
          (waits[1].revents & (POLLIN | POLLHUP)) != 0 && !DrainErrors(errors_, error_)) {
        CloseFd(errors_);
      }
      continue;
    }
    writeFailed_ = true;  // the command stopped reading (or never will)
    return;
  }
}

bool PrinterJob::Close() {
  if (child_ <= 0) return error_.empty();
  CloseFd(input_);
  const auto deadline = Clock::now() + std::chrono::seconds(kWaitSeconds);

  std::string messages = std::move(error_);
  error_.clear();
  while (errors_ >= 0 && MillisecondsUntil(deadline) > 0) {
    pollfd wait = {errors_, POLLIN, 0};
    if (::poll(&wait, 1, MillisecondsUntil(deadline)) < 0 && errno != EINTR) break;
    if (!DrainErrors(errors_, messages)) break;
  }
  CloseFd(errors_);

  int status = 0;
  pid_t ended = 0;
  while ((ended = ::waitpid(child_, &status, WNOHANG)) == 0 && MillisecondsUntil(deadline) > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (ended == 0) {
    ::kill(child_, SIGKILL);
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
    return Fail(program_ + " did not finish within " + std::to_string(kWaitSeconds) + " seconds");
  }
  child_ = -1;
  if (ended < 0) return Fail(program_ + ": " + std::strerror(errno));

  const std::string firstLine = FirstLine(messages);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (writeFailed_) {
      return Fail(firstLine.empty() ? program_ + " did not read all of the text" : firstLine);
    }
    return true;
  }
  if (!firstLine.empty()) return Fail(firstLine);
  if (WIFEXITED(status)) {
    return Fail(program_ + " ended with status " + std::to_string(WEXITSTATUS(status)));
  }
  return Fail(program_ + " was ended by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace quarvel::platform
