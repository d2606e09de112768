/*
 * Runs the emulator bridge library in a helper process and passes calls to it over a socket pair,
 * so that a crash or hang there does not take Quarvel down. LoadEmuBridge starts the helper and
 * keeps the client in one slot, from which Emu() hands it out. Each call sends a frame and reads
 * an answer under a single deadline. The first failure is reported once and ends the helper; from
 * then on the client refuses calls.
 */
#include "hook/dialogs/emu_bridge.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "hook/dialogs/dialog_lock.h"
#include "hook/dialogs/emubridge_protocol.h"
#include "platform/system/modules.h"

extern char** environ;

namespace quarvel::dialogs {

namespace {

using Clock = std::chrono::steady_clock;
using namespace bridge;

// How long a helper that has been told to end (its socket closed) may take before it is
// killed, and how long a failed one is given to show how it ended.
constexpr std::chrono::milliseconds kEndGrace{1000};
constexpr std::chrono::milliseconds kReapWait{200};

// kEnded covers a closed socket and also an error of poll, recv or send.
enum class Transfer { kDone, kEnded, kTimedOut };

int MillisecondsLeft(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // Never negative, because poll takes a negative timeout as "wait forever"; after the deadline it
  // becomes a single look.
  return static_cast<int>(std::max<long long>(left.count(), 0));
}

// Waits for `events` on `fd` until `deadline`.
Transfer Await(int fd, short events, Clock::time_point deadline) {
  for (;;) {
    pollfd waiting{fd, events, 0};
    const int ready = ::poll(&waiting, 1, MillisecondsLeft(deadline));
    // The time left is worked out anew on each round, so signals do not stretch the wait.
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return Transfer::kTimedOut;
    if (ready < 0) return Transfer::kEnded;
    // Also reached on a hang-up or socket error; the recv or send that follows then reports the
    // end.
    return Transfer::kDone;
  }
}

Transfer Receive(int fd, std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) {
  // A stream may deliver 8 bytes as 3 and then 5, so this reads until all have come; the deadline
  // covers the whole, not each piece. A size of 0 is done at once.
  while (size > 0) {
    const Transfer ready = Await(fd, POLLIN, deadline);
    if (ready != Transfer::kDone) return ready;
    const ssize_t got = ::recv(fd, bytes, size, 0);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return Transfer::kEnded;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return Transfer::kDone;
}

// MSG_NOSIGNAL: a helper that has died must not end Quarvel with SIGPIPE.
Transfer Send(int fd, const std::uint8_t* bytes, std::size_t size, Clock::time_point deadline) {
  while (size > 0) {
    const Transfer ready = Await(fd, POLLOUT, deadline);
    if (ready != Transfer::kDone) return ready;
    const ssize_t sent = ::send(fd, bytes, size, MSG_NOSIGNAL);
    if (sent < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (sent <= 0) return Transfer::kEnded;
    bytes += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return Transfer::kDone;
}

// Reaps the helper `pid`, giving it `grace` to end; one that has not ended by then is
// killed. True when it ended by itself, `status` saying how.
bool ReapWithin(pid_t pid, std::chrono::milliseconds grace, int& status) {
  const Clock::time_point deadline = Clock::now() + grace;
  // WNOHANG gives 0 while the helper still runs, so the loop looks about every 5 ms until the
  // grace is over.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// How the helper `pid` ended, waiting a moment for it; it is killed when it has not.
std::string HowItEnded(pid_t pid) {
  int status = 0;
  // Reaps the process, so the caller must give up its copy of the pid: the system may use the
  // number again.
  if (!ReapWithin(pid, kReapWait, status)) return "stopped answering";
  if (WIFSIGNALED(status)) {
    return "crashed (signal " + std::to_string(WTERMSIG(status)) + ", " + strsignal(WTERMSIG(status)) + ")";
  }
  return "ended with exit code " + std::to_string(WEXITSTATUS(status));
}

std::unique_ptr<EmuBridgeClient>& Slot() {
  static std::unique_ptr<EmuBridgeClient> client;
  return client;
}

}  // namespace

// Takes over the process and the socket; End() gives both up.
EmuBridgeClient::EmuBridgeClient(std::string library, pid_t pid, int fd, std::chrono::milliseconds limit)
    : library_(std::move(library)), pid_(pid), fd_(fd), limit_(limit) {}

EmuBridgeClient::~EmuBridgeClient() { End(); }

std::unique_ptr<EmuBridgeClient> EmuBridgeClient::Start(const std::string& helper,
                                                        const std::string& library,
                                                        std::chrono::milliseconds limit) {
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return nullptr;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The helper's end becomes its standard input and output; the copies lose CLOEXEC.
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
  // argv wants writable characters, hence the copies.
  std::string program = helper;
  std::string argument = library;
  char* argv[] = {program.data(), argument.data(), nullptr};
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, helper.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    ::close(fds[0]);
    std::fprintf(stderr, "quarvel: the emulator bridge %s is not used: %s cannot be started: %s\n",
                 library.c_str(), helper.c_str(), std::strerror(spawned));
    return nullptr;
  }
  // From here the client owns the helper and the socket, so each early return below also ends the
  // helper through the destructor.
  std::unique_ptr<EmuBridgeClient> client(new EmuBridgeClient(library, pid, fds[0], limit));

  const Clock::time_point deadline = Clock::now() + limit;
  std::uint8_t loaded[3];
  // The helper speaks first, with a status byte and a 16-bit length. Our copy of its socket end is
  // closed by now, so its death shows as the end of the stream and not as a timeout.
  const Transfer got = Receive(client->fd_, loaded, sizeof loaded, deadline);
  if (got == Transfer::kTimedOut) {
    client->Fail("did not load within " + std::to_string(limit.count()) + " ms");
    return nullptr;
  }
  if (got == Transfer::kEnded) {
    // The pid is taken out of the client first, because HowItEnded reaps it and End() must not
    // signal it afterwards.
    client->Fail(HowItEnded(std::exchange(client->pid_, -1)) + " while it was loaded");
    return nullptr;
  }
  if (loaded[0] == kNoEntry) return nullptr;  // no bridge: nothing to say
  if (loaded[0] != kReady) {
    std::vector<std::uint8_t> reason(Get16(loaded + 1));
    Receive(client->fd_, reason.data(), reason.size(), deadline);
    client->Fail("cannot be loaded: " + std::string(reason.begin(), reason.end()));
    return nullptr;
  }
  return client;
}

bool EmuBridgeClient::Call(std::uint16_t function, std::uint8_t* data, std::uint16_t size,
                           std::uint16_t& length, std::uint16_t& rc) {
  // `data` may be null only when `size` is 0. On any failure `data`, `length` and `rc` keep their
  // old values.
  if (failed_ || (data == nullptr && size != 0)) return false;
  const Clock::time_point deadline = Clock::now() + limit_;
  const std::string call = "call " + std::to_string(function);
  std::vector<std::uint8_t> frame(kCallHeaderBytes + size);
  // The header holds the function, the caller's length and the size of the data; the data follows
  // it.
  Put16(&frame[0], function);
  Put16(&frame[2], length);
  Put16(&frame[4], size);
  if (size != 0) std::memcpy(frame.data() + kCallHeaderBytes, data, size);
  // Each later step runs only if the one before it was done, so a timeout or an end at any point
  // falls through to the two tests below.
  Transfer done = Send(fd_, frame.data(), frame.size(), deadline);
  std::uint8_t answer[kAnswerHeaderBytes];
  if (done == Transfer::kDone) done = Receive(fd_, answer, sizeof answer, deadline);
  if (done == Transfer::kDone && answer[0] == kOverrun) return Fail("wrote past its data in " + call);
  if (done == Transfer::kDone && answer[0] == kWrongLength) {
    return Fail("answered " + call + " with a length of " + std::to_string(Get16(answer + 1)) +
                " for " + std::to_string(size) + " bytes");
  }
  // Received into a buffer of its own, so an answer that breaks off halfway leaves the caller's
  // data untouched.
  std::vector<std::uint8_t> returned(size);
  if (done == Transfer::kDone && answer[0] != kAnswered) return Fail("answered nonsense to " + call);
  // The helper returns all `size` bytes, whatever length it reports.
  if (done == Transfer::kDone) done = Receive(fd_, returned.data(), size, deadline);
  if (done == Transfer::kTimedOut) {
    return Fail("did not answer " + call + " within " + std::to_string(limit_.count()) + " ms");
  }
  if (done == Transfer::kEnded) return Fail(HowItEnded(std::exchange(pid_, -1)) + " in " + call);
  if (size != 0) std::memcpy(data, returned.data(), size);
  length = Get16(answer + 1);
  rc = Get16(answer + 3);
  return true;
}

// Returns false so that Call can return it directly.
bool EmuBridgeClient::Fail(const std::string& what) {
  if (!failed_) {
    // Set before End(), which then kills the helper at once instead of giving it time.
    failed_ = true;
    std::fprintf(stderr, "quarvel: the emulator bridge %s %s; its host sessions are not offered\n",
                 library_.c_str(), what.c_str());
  }
  End();
  return false;
}

void EmuBridgeClient::End() {
  if (fd_ >= 0) ::close(fd_);  // the helper reads the end of its input and ends
  fd_ = -1;
  const pid_t pid = std::exchange(pid_, -1);
  // Nothing left to reap, as on a second End(). The test also keeps 0 and -1 from kill, where they
  // mean whole groups of processes.
  if (pid <= 0) return;
  if (failed_) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return;
  }
  // Reaped apart, so that no one waits for it (the dialog holds the engine lock now).
  std::thread([pid] {
    // Works on the copied pid alone, since the client may be gone by now.
    int status = 0;
    ReapWithin(pid, kEndGrace, status);
  }).detach();
}

// The slot keeps ownership: the pointer is null when no bridge is loaded, and ends with the next
// LoadEmuBridge or FreeEmuBridge.
host::HostBridge* Emu() { return Slot().get(); }

void LoadEmuBridge() {
  // The old helper goes first, so the early returns below leave no bridge.
  FreeEmuBridge();
  const std::string library = platform::FindModuleFile("EMUBRIDGE");
  if (library.empty()) return;
  const std::string helper = platform::FindHelperProgram(kHelperProgram);
  if (helper.empty()) {
    std::fprintf(stderr, "quarvel: the emulator bridge %s is not used: %s is missing\n",
                 library.c_str(), kHelperProgram);
    return;
  }
  // A key press must not wait while the helper starts.
  const DialogUnlock unlocked;
  Slot() = EmuBridgeClient::Start(helper, library);
}

// Does not wait for a healthy helper: its socket is closed and a separate thread reaps it.
void FreeEmuBridge() { Slot().reset(); }

}  // namespace quarvel::dialogs
