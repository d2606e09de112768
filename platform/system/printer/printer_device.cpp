#include "platform/system/printer/printer_device.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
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

// Whether the command has ended, leaving it to be reaped.
bool HasEnded(pid_t child) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid != 0;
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

PrinterJob::PrinterJob() : cancel_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PrinterJob::~PrinterJob() {
  if (child_ > 0) Close();
  CloseFd(cancel_);
}

bool PrinterJob::Fail(std::string why) {
  error_ = std::move(why);
  return false;
}

bool PrinterJob::Stop(std::string why) {
  CloseFd(input_);
  CloseFd(errors_);
  CloseFd(ended_);
  ::kill(child_, SIGKILL);
  int status = 0;
  while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
  }
  child_ = -1;
  return Fail(std::move(why));
}

void PrinterJob::Cancel() {
  const std::uint64_t one = 1;
  if (cancel_ >= 0) [[maybe_unused]]
    const ssize_t written = ::write(cancel_, &one, sizeof one);
}

bool PrinterJob::Open() {
  std::string problem;
  const Alternatives commands =
      ConfiguredCommandsOrProblem(kPrinterCommandKey, DefaultPrinterCommands(), problem);
  if (!problem.empty()) return Fail(problem);
  for (const Command& command : commands) {
    if (Open(command)) return true;
  }
  return false;
}

bool PrinterJob::Open(const Command& command) {
  if (child_ > 0) Close();
  error_.clear();
  messages_.clear();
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
  // A descriptor that turns readable when the command ends; older kernels have none, and
  // the waits then look at the command now and then.
  ended_ = static_cast<int>(::syscall(SYS_pidfd_open, child, 0));
  if (ended_ >= 0) ::fcntl(ended_, F_SETFD, FD_CLOEXEC);
  deadline_ = Clock::now() + std::chrono::seconds(kWaitSeconds);
  ::fcntl(errors_, F_SETFL, O_NONBLOCK);
  return true;
}

PrinterJob::Wait PrinterJob::WaitFor(int fd, short events) {
  for (;;) {
    const int left = MillisecondsUntil(deadline_);
    if (left <= 0) return Wait::kTimedOut;
    pollfd waits[4];
    nfds_t count = 0;
    const auto add = [&](int watched, short what) {
      if (watched < 0) return -1;
      waits[count] = {watched, what, 0};
      return static_cast<int>(count++);
    };
    const int ready = add(fd, events);
    const int errors = fd == errors_ ? -1 : add(errors_, POLLIN);
    const int ended = add(ended_, POLLIN);
    const int cancelled = add(cancel_, POLLIN);
    const int timeout = ended_ >= 0 ? left : std::min(left, 20);
    if (::poll(waits, count, timeout) < 0 && errno != EINTR) return Wait::kTimedOut;
    const auto fired = [&](int index) { return index >= 0 && waits[index].revents != 0; };
    if (fired(cancelled)) return Wait::kCancelled;
    // Reading the command's messages meanwhile keeps it from blocking on a full error
    // pipe while this job waits for it.
    if (fired(errors) && !DrainErrors(errors_, messages_)) CloseFd(errors_);
    if (fired(ready)) return Wait::kReady;
    if (fired(ended) || (ended_ < 0 && HasEnded(child_))) return Wait::kEnded;
  }
}

void PrinterJob::Write(const void* bytes, std::size_t count) {
  if (input_ < 0 || writeFailed_) return;
  const char* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t sent = ::send(input_, next, count, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) {
      next += sent;
      count -= static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0 && errno == EINTR) continue;
    if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
        WaitFor(input_, POLLOUT) == Wait::kReady)
      continue;
    writeFailed_ = true;  // the command stopped reading, ended, or the job was stopped
    return;
  }
}

bool PrinterJob::Close() {
  if (child_ <= 0) return error_.empty();
  CloseFd(input_);

  // The messages until the command closes its error output or ends; a child it leaves
  // behind may hold that output open for long after.
  Wait why = Wait::kReady;
  while (errors_ >= 0 && why == Wait::kReady) {
    why = WaitFor(errors_, POLLIN);
    if (why == Wait::kReady && !DrainErrors(errors_, messages_)) CloseFd(errors_);
  }
  if (why == Wait::kReady) why = WaitFor(-1, 0);
  if (why == Wait::kCancelled) return Stop("printing was stopped");
  if (why == Wait::kTimedOut) {
    return Stop(program_ + " did not finish within " + std::to_string(kWaitSeconds) + " seconds");
  }
  if (errors_ >= 0) DrainErrors(errors_, messages_);  // what it wrote before it ended
  CloseFd(errors_);
  CloseFd(ended_);

  int status = 0;
  pid_t reaped = 0;
  while ((reaped = ::waitpid(child_, &status, 0)) < 0 && errno == EINTR) {
  }
  child_ = -1;
  if (reaped < 0) return Fail(program_ + ": " + std::strerror(errno));

  const std::string firstLine = FirstLine(messages_);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    if (writeFailed_) {
      return Fail(firstLine.empty() ? program_ + " did not read all of the text" : firstLine);
    }
    error_.clear();
    return true;
  }
  if (!firstLine.empty()) return Fail(firstLine);
  if (WIFEXITED(status)) {
    return Fail(program_ + " ended with status " + std::to_string(WEXITSTATUS(status)));
  }
  return Fail(program_ + " was ended by signal " + std::to_string(WTERMSIG(status)));
}

}  // namespace quarvel::platform
