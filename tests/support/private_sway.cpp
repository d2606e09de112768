/*
 * Runs a headless sway in a temporary folder and reaches it through the two sockets it creates
 * there. The constructor prepares the folder, configuration, user and environment, spawns sway,
 * then polls until Command() gets an answer. A failed start leaves error_ set and ipcSocket_
 * empty, which is what Running() tests. The destructor stops sway before it removes the folder
 * sway writes to.
 */
#include "tests/support/private_sway.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "platform/desktop/wlr/sway_ipc.h"

extern char** environ;

namespace quarvel::testing {

namespace {

namespace fs = std::filesystem;

// The environment for sway: this process's, without the session's display sockets.
std::vector<std::string> SwayEnvironment(const std::string& folder, const std::string& runtime) {
  // XDG_RUNTIME_DIR and HOME are dropped from the copy and added below with this sway's values, so
  // neither appears twice.
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    if (name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "SWAYSOCK" ||
        name == "I3SOCK" || name == "XDG_RUNTIME_DIR" || name == "HOME") {
      continue;
    }
    env.push_back(text);
  }
  env.push_back("XDG_RUNTIME_DIR=" + runtime);
  env.push_back("HOME=" + folder);
  env.push_back("WLR_BACKENDS=headless");
  env.push_back("WLR_LIBINPUT_NO_DEVICES=1");
  env.push_back("WLR_RENDERER=pixman");
  return env;
}

}  // namespace

PrivateSway::PrivateSway(const std::string& config) {
  char folder[] = "/tmp/qv-sway-XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    error_ = "no temporary folder";
    return;
  }
  folder_ = folder;
  // mkdtemp makes the folder 0700; 0711 lets another user pass through to a known path but not
  // list the folder.
  chmod(folder, 0711);  // sway, under its own user, reads its configuration here
  const std::string runtime = folder_ + "/runtime";
  mkdir(runtime.c_str(), 0700);
  configPath_ = folder_ + "/sway.conf";
  WriteConfig(config);

  std::vector<std::string> args = {"sway", "-c", configPath_};
  if (geteuid() == 0) {
    const passwd* nobody = getpwnam("nobody");
    const uid_t uid = nobody != nullptr ? nobody->pw_uid : 65534;
    const gid_t gid = nobody != nullptr ? nobody->pw_gid : 65534;
    // The runtime folder is 0700, so the user sway runs as must own it to create its sockets
    // there.
    if (chown(runtime.c_str(), uid, gid) != 0) {
      error_ = "cannot hand the runtime folder to nobody";
      return;
    }
    // setpriv replaces itself with sway, so pid_ stays sway's own and the destructor's SIGTERM
    // reaches it.
    args.insert(args.begin(), {"setpriv", "--reuid=" + std::to_string(uid),
                               "--regid=" + std::to_string(gid), "--clear-groups"});
  }
  std::vector<char*> argv;
  // argv points into the strings of args, so args must not change from here to the spawn; the same
  // holds for envp and env.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = SwayEnvironment(folder_, runtime);
  std::vector<char*> envp;
  for (std::string& entry : env) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string log = folder_ + "/sway.log";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // The child opens the log before setpriv runs, still with this process's rights: "nobody" could
  // not create a file in folder_.
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const bool spawned =
      posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
  posix_spawn_file_actions_destroy(&actions);
  if (!spawned) {
    pid_ = -1;
    error_ = "sway cannot be started";
    return;
  }
  // Both sockets appear once sway runs; then it must answer.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      // The process is reaped by now; -1 keeps the destructor from signalling a number that may
      // have passed to another process.
      pid_ = -1;
      error_ = "sway ended at start (see " + log + ")";
      return;
    }
    std::string display;
    std::string ipc;
    std::error_code failed;
    for (const fs::directory_entry& entry : fs::directory_iterator(runtime, failed)) {
      const std::string name = entry.path().filename();
      if (name.rfind("wayland-", 0) == 0 && name.find(".lock") == std::string::npos) {
        display = entry.path();
      }
      if (name.rfind("sway-ipc.", 0) == 0) ipc = entry.path();
    }
    if (!display.empty() && !ipc.empty()) {
      display_ = display;
      // Command() connects through ipcSocket_, so it is set for the trial and cleared again when
      // no answer comes.
      ipcSocket_ = ipc;
      if (!Command("nop").empty()) return;
      ipcSocket_.clear();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // pid_ stays set, so the destructor still stops this sway.
  error_ = "sway did not answer";
}

PrivateSway::~PrivateSway() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty() && std::getenv("QV_KEEP_LOGS") == nullptr) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

void PrivateSway::Use() const {
  setenv("WAYLAND_DISPLAY", display_.c_str(), 1);
  setenv("SWAYSOCK", ipcSocket_.c_str(), 1);
}

void PrivateSway::WriteConfig(const std::string& config) const {
  std::ofstream(configPath_) << "output HEADLESS-1 resolution 1280x800\n" << config;
  chmod(configPath_.c_str(), 0644);
}

std::string PrivateSway::Command(const std::string& commands) const {
  std::string error;
  const auto ipc = platform::wlr::SwayIpc::Connect(ipcSocket_.c_str(), &error);
  if (ipc == nullptr) return "";
  return ipc->Request(platform::wlr::ipc::kRunCommand, commands).value_or("");
}

}  // namespace quarvel::testing
