/*
 * Speaks sway's IPC framing over a blocking Unix stream socket. Connect opens the socket and sets
 * its timeouts; Request sends one message and then receives until a message of the same type
 * arrives. A broken connection, a timeout and a malformed header all end as an empty result, with
 * no attempt to find the next message boundary.
 */
#include "platform/desktop/wlr/sway_ipc.h"

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quarvel::platform::wlr {

namespace {

constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};
// 6 bytes of magic, 4 of length and 4 of type: 14 in all.
constexpr std::size_t kHeaderBytes = sizeof kMagic + 8;
// A reply larger than this is no reply of sway's: the stream is out of step.
constexpr std::uint32_t kMaxPayload = 64u << 20;
constexpr int kTimeoutSeconds = 5;

}  // namespace

std::unique_ptr<SwayIpc> SwayIpc::Connect(const char* path, std::string* error) {
  if (path == nullptr) path = std::getenv("SWAYSOCK");
  if (path == nullptr || *path == '\0') {
    if (error != nullptr) *error = "SWAYSOCK is not set";
    return nullptr;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Equal length is refused too, because strcpy also needs room for the closing zero.
  if (std::strlen(path) >= sizeof address.sun_path) {
    if (error != nullptr) *error = "the sway socket path is too long";
    return nullptr;
  }
  std::strcpy(address.sun_path, path);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // errno is read before close, which may overwrite it.
    if (error != nullptr) *error = std::string("cannot connect to sway: ") + std::strerror(errno);
    if (fd >= 0) ::close(fd);
    return nullptr;
  }
  // The limit holds for each single send or recv, so a message that trickles in may take longer in
  // total. When it runs out, the call returns -1 and the loops below report failure.
  timeval timeout{kTimeoutSeconds, 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  return std::unique_ptr<SwayIpc>(new SwayIpc(fd));
}

SwayIpc::~SwayIpc() { ::close(fd_); }

// Loops because send may take only part of the message. MSG_NOSIGNAL turns a closed peer into an
// error return instead of a SIGPIPE that would end the process. After a false result part of the
// message may already be out.
bool SwayIpc::Send(std::uint32_t type, const std::string& payload) {
  std::string message(kMagic, sizeof kMagic);
  const auto length = static_cast<std::uint32_t>(payload.size());
  message.append(reinterpret_cast<const char*>(&length), 4);
  message.append(reinterpret_cast<const char*>(&type), 4);
  message += payload;
  std::size_t sent = 0;
  while (sent < message.size()) {
    const ssize_t n = ::send(fd_, message.data() + sent, message.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

bool SwayIpc::ReadExactly(char* data, std::size_t length) {
  std::size_t got = 0;
  while (got < length) {
    const ssize_t n = ::recv(fd_, data + got, length - got, 0);
    if (n < 0 && errno == EINTR) continue;
    // Zero means that the peer closed the stream. A length of 0 never gets here, so an empty
    // payload succeeds.
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  return true;
}

std::optional<IpcMessage> SwayIpc::Receive() {
  char header[kHeaderBytes];
  if (!ReadExactly(header, sizeof header)) return std::nullopt;
  if (std::memcmp(header, kMagic, sizeof kMagic) != 0) return std::nullopt;
  std::uint32_t length = 0;
  IpcMessage message;
  std::memcpy(&length, header + sizeof kMagic, 4);
  std::memcpy(&message.type, header + sizeof kMagic + 4, 4);
  // Checked before the resize, so that a senseless length does not allocate memory.
  if (length > kMaxPayload) return std::nullopt;
  message.payload.resize(length);
  if (!ReadExactly(message.payload.data(), length)) return std::nullopt;
  return message;
}

std::optional<std::string> SwayIpc::Request(std::uint32_t type, const std::string& payload) {
  if (!Send(type, payload)) return std::nullopt;
  for (;;) {
    std::optional<IpcMessage> message = Receive();
    if (!message) return std::nullopt;
    // A get_tree request (type 4) passes over a window event (0x80000003) and returns at the first
    // message of type 4.
    if (message->type == type) return std::move(message->payload);
  }
}

}  // namespace quarvel::platform::wlr
