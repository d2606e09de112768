// The printer device: a job that pipes its bytes into the configured print command.
//
// The command is PrinterCommand under application "Platform" of the user profile (stored
// as command_line.h describes), by default `lp`, which hands the bytes to the print
// system's default queue. It runs without a shell, its standard input fed with exactly the
// bytes written and nothing else. The job succeeds only when the command started, read its
// input and ended with status 0; otherwise it fails with the command's first error line.
// The job is over when the command has ended, even if a child it started still holds its
// error output. A job may block for up to kWaitSeconds in all: run it off the GUI thread.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/system/commands/command_line.h"

namespace quarvel::platform {

inline constexpr const char* kPrinterCommandKey = "PrinterCommand";

// lp.
const Alternatives& DefaultPrinterCommands();

class PrinterJob {
 public:
  PrinterJob();
  ~PrinterJob();  // an open job is closed (and waited for)
  PrinterJob(const PrinterJob&) = delete;
  PrinterJob& operator=(const PrinterJob&) = delete;

  // Starts the configured command: the first of its alternatives that can be started.
  // False when none can, or when the setting names no command; error() then says why.
  bool Open();
  // Starts `command`. False when it cannot be started.
  bool Open(const Command& command);

  // Passes bytes to the command. Once the command has stopped reading, further bytes are
  // dropped and Close() reports the failure.
  void Write(const void* bytes, std::size_t count);

  // Ends the input, waits for the command and tells whether it succeeded; error() says
  // why not. A command that has not ended `kWaitSeconds` after it started is stopped and
  // fails.
  bool Close();

  // Stops the job from any thread: the command is ended and Write and Close return at
  // once, Close with the failure "printing was stopped".
  void Cancel();

  const std::string& error() const { return error_; }

  static constexpr int kWaitSeconds = 30;

 private:
  enum class Wait { kReady, kEnded, kCancelled, kTimedOut };
  // Waits until `fd` is ready for `events`, reading the command's errors meanwhile; tells
  // what ended the wait. fd -1 waits for the command's end alone.
  Wait WaitFor(int fd, short events);
  bool Fail(std::string why);
  bool Stop(std::string why);

  pid_t child_ = -1;
  int input_ = -1;   // our end of the command's standard input
  int errors_ = -1;  // our end of the command's standard error
  int ended_ = -1;   // readable once the command has ended (a pidfd); -1 where there is none
  int cancel_ = -1;  // readable once the job is cancelled (an eventfd)
  std::chrono::steady_clock::time_point deadline_;
  bool writeFailed_ = false;
  std::string program_;
  std::string messages_;  // what the command wrote to its standard error, its start
  std::string error_;
};

}  // namespace quarvel::platform
