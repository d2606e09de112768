// One connection to sway's IPC socket ($SWAYSOCK): messages are "i3-ipc", a 32-bit payload
// length, a 32-bit type (both in the host's byte order), then the JSON payload. Replies
// carry the request's type; events set the type's high bit.
//
// Reads wait at most a few seconds, so that a compositor that hangs cannot block the
// program for ever. Not thread-safe: each user keeps its own connection or its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quarvel::platform::wlr {

namespace ipc {
inline constexpr std::uint32_t kRunCommand = 0;
inline constexpr std::uint32_t kSubscribe = 2;
inline constexpr std::uint32_t kGetTree = 4;
inline constexpr std::uint32_t kGetVersion = 7;
inline constexpr std::uint32_t kGetConfig = 9;
inline constexpr std::uint32_t kEventWindow = 0x80000003;
inline constexpr std::uint32_t kEventBinding = 0x80000005;
inline constexpr std::uint32_t kEventShutdown = 0x80000006;
}  // namespace ipc

struct IpcMessage {
  std::uint32_t type = 0;
  std::string payload;
};

class SwayIpc {
 public:
  // Connects to `path` (null: $SWAYSOCK). Null, with `error` set, on failure.
  static std::unique_ptr<SwayIpc> Connect(const char* path, std::string* error);
  ~SwayIpc();

  SwayIpc(const SwayIpc&) = delete;
  SwayIpc& operator=(const SwayIpc&) = delete;

  bool Send(std::uint32_t type, const std::string& payload);
  // The next message, reply or event. Nothing when the connection broke or timed out.
  std::optional<IpcMessage> Receive();
  // Sends and returns the reply's payload; events that arrive before it are dropped, so
  // use it only on a connection that has subscribed to nothing.
  std::optional<std::string> Request(std::uint32_t type, const std::string& payload);

  int Fd() const { return fd_; }

 private:
  explicit SwayIpc(int fd) : fd_(fd) {}
  bool ReadExactly(char* data, std::size_t length);
  int fd_;
};

}  // namespace quarvel::platform::wlr
