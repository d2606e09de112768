// A sway of a test's own: headless, pixman renderer, no input devices, in a folder of its
// own that is removed at the end. sway refuses to run as root: as root it runs as the
// user "nobody". The test's process talks to it by the absolute paths of its sockets,
// which Use() puts into WAYLAND_DISPLAY and SWAYSOCK.
#pragma once

#include <sys/types.h>

#include <string>

namespace quarvel::testing {

class PrivateSway {
 public:
  // Starts sway with this configuration and waits until it answers. Running() tells.
  explicit PrivateSway(const std::string& config);
  ~PrivateSway();
  PrivateSway(const PrivateSway&) = delete;
  PrivateSway& operator=(const PrivateSway&) = delete;

  bool Running() const { return !ipcSocket_.empty(); }
  // Why it is not running.
  const std::string& Error() const { return error_; }

  // Sets WAYLAND_DISPLAY and SWAYSOCK of this process to this sway.
  void Use() const;
  // Replaces the configuration file (sway reads it at the next reload).
  void WriteConfig(const std::string& config) const;
  // Runs sway commands over its IPC and returns its answer ("" when none came).
  std::string Command(const std::string& commands) const;

 private:
  std::string folder_;
  std::string configPath_;
  std::string display_;
  std::string ipcSocket_;
  std::string error_;
  pid_t pid_ = -1;
};

}  // namespace quarvel::testing
