// The host terminal emulator's programming interface, libemubridge.so with its function
// EMUCALL, asked while a key definition dialog opens. Without it no host session names
// are offered.
//
// The bridge is someone else's library, so it never runs in Quarvel: a helper program of
// Quarvel's (quarvel-emubridge) loads it and answers each call over a socket, and each
// call has a time limit. A bridge that crashes, hangs or writes past its data costs only
// its host names, with one line on standard error; Quarvel and the keyboard go on.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "hook/dialogs/host_sessions.h"

namespace quarvel::dialogs {

// How long one call (and the loading of the bridge) may take.
inline constexpr std::chrono::milliseconds kBridgeCallLimit{2000};

class EmuBridgeClient final : public host::HostBridge {
 public:
  // Runs the helper `helper` for the bridge library `library`. Null when the library has
  // no EMUCALL (not reported), or when it cannot be loaded, crashes or hangs while it is
  // loaded (reported on standard error).
  static std::unique_ptr<EmuBridgeClient> Start(const std::string& helper, const std::string& library,
                                                std::chrono::milliseconds limit = kBridgeCallLimit);
  ~EmuBridgeClient() override;
  EmuBridgeClient(const EmuBridgeClient&) = delete;
  EmuBridgeClient& operator=(const EmuBridgeClient&) = delete;

  bool Call(std::uint16_t function, std::uint8_t* data, std::uint16_t size, std::uint16_t& length,
            std::uint16_t& rc) override;

 private:
  EmuBridgeClient(std::string library, pid_t pid, int fd, std::chrono::milliseconds limit);
  // Reports `what` once, ends the helper, and fails every later call.
  bool Fail(const std::string& what);
  void End();

  std::string library_;
  pid_t pid_;
  int fd_;
  std::chrono::milliseconds limit_;
  bool failed_ = false;
};

// The bridge of the open dialog; null when there is none.
host::HostBridge* Emu();

// Finds libemubridge.so where modules are found and starts its helper; without either, or
// when the library has no EMUCALL, Emu() stays null and nothing is reported. Gives up the
// engine lock while it waits for the helper.
void LoadEmuBridge();
// Ends the helper; Emu() is null afterwards.
void FreeEmuBridge();

}  // namespace quarvel::dialogs
