// The contract on a private headless GNOME Shell with Quarvel's extension, run by the GNOME
// tests' own session helper (tests/gnome/gnome_session.py --serve), keys typed through
// mutter's remote-desktop interface with the US layout. The user's own chords are GNOME
// keybinding settings; a reload, and the other mode, are the extension switched off and on
// again, as GNOME does when the screen is locked and unlocked. A chord the user takes
// while a binder runs is set while the extension is off: mutter keeps one binding per
// chord, and the release of a grab on a chord a setting also names would drop both.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <utility>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/gnome/shell_client.h"
#include "platform/input/gnome/accelerator.h"
#include "platform/input/gnome/gnome_binder.h"
#include "tests/platform/input/binding_sync/binder_contract.h"

namespace quarvel::platform::input::testing {
namespace {

// The contract's letter keys: scan code (here also the evdev code) and US keysym name.
const std::map<std::uint8_t, const char*> kLetters = {
    {0x1E, "a"}, {0x30, "b"}, {0x2E, "c"}, {0x20, "d"}, {0x12, "e"}};
// GNOME keybinding settings that the user's own chords are put on, one per chord.
const char* const kUserSettings[] = {"minimize", "maximize", "unmaximize", "begin-move"};

// The Shell's client needs a Qt application, made once for the whole program.
void NeedApplication() {
  static int argc = 1;
  static char name[] = "binder_contract_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication* application =
      QCoreApplication::instance() != nullptr ? nullptr : new QCoreApplication(argc, argv);
  (void)application;
}

// The session helper: a child that runs the Shell and answers one line per command.
class SessionServer {
 public:
  SessionServer() {
    int toChild[2];
    int fromChild[2];
    if (pipe(toChild) != 0 || pipe(fromChild) != 0) {
      error_ = "no pipe";
      return;
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(toChild[0], 0);
      dup2(fromChild[1], 1);
      close(toChild[1]);
      close(fromChild[0]);
      setenv("QV_BIN", QV_TEST_BIN, 1);
      setenv("QV_GNOME_EXTENSION", QV_GNOME_EXTENSION, 1);
      execlp(QV_PYTHON, QV_PYTHON, QV_GNOME_SESSION, "--serve", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(toChild[0]);
    close(fromChild[1]);
    in_ = fdopen(toChild[1], "w");
    out_ = fdopen(fromChild[0], "r");
    for (std::string line = ReadLine(); line != "ready"; line = ReadLine()) {
      if (line.empty()) {
        error_ = "the GNOME session did not start (see the test's standard error)";
        return;
      }
      if (line.rfind("env ", 0) == 0) {
        const std::string setting = line.substr(4);
        const std::size_t equals = setting.find('=');
        setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
      }
    }
    running_ = true;
  }

  ~SessionServer() {
    if (in_ != nullptr) std::fclose(in_);  // the session ends with its input
    if (out_ != nullptr) std::fclose(out_);
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
  }

  bool Running() const { return running_; }
  const std::string& Error() const { return error_; }

  void Ask(const std::string& command) {
    if (!running_) return;
    std::fprintf(in_, "%s\n", command.c_str());
    std::fflush(in_);
    EXPECT_EQ(ReadLine(), "ok") << command;
  }

 private:
  std::string ReadLine() {
    char buffer[4096];
    if (out_ == nullptr || std::fgets(buffer, sizeof buffer, out_) == nullptr) return "";
    std::string line(buffer);
    while (!line.empty() && line.back() == '\n') line.pop_back();
    return line;
  }

  pid_t pid_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  bool running_ = false;
  std::string error_;
};

class GnomeContractDesktop final : public ContractDesktop {
 public:
  std::string Unavailable() override {
    Launch();
    return server_->Running() ? "" : "no headless GNOME Shell: " + server_->Error();
  }

  std::unique_ptr<Binder> MakeBinder() override {
    Launch();
    NeedApplication();
    std::string error;
    std::shared_ptr<gnome::ShellClient> client = gnome::ShellClient::Connect(&error);
    EXPECT_NE(client, nullptr) << error;
    if (client == nullptr) return nullptr;
    clients_.push_back(client);
    return std::make_unique<GnomeBinder>(client);
  }

  void TakeByUser(std::uint16_t keyCode) override {
    Launch();
    const std::string setting = kUserSettings[taken_++ % std::size(kUserSettings)];
    pending_.push_back({"set org.gnome.desktop.wm.keybindings " + setting + " ['" +
                        Chord(keyCode) + "']",
                        keyCode});
    if (clients_.empty()) SetPending();
  }

  void Press(std::uint16_t keyCode) override {
    std::string chord = "chord";
    if ((keyCode & 0x02) != 0) chord += " 29";  // left Ctrl
    if ((keyCode & 0x04) != 0) chord += " 42";  // left Shift
    if ((keyCode & 0x01) != 0) chord += " 56";  // left Alt
    server_->Ask(chord + " " + std::to_string(keyCode >> 8));
  }

  // The settings are made while the extension is off: the Shell has read them long before
  // it is on again (switching it on starts a program), and no answer of the extension's can
  // tell in the meantime.
  void Reload() override {
    server_->Ask("disable");
    for (const auto& [command, keyCode] : pending_) server_->Ask(command);
    pending_.clear();
    server_->Ask("enable");
  }
  void EnterOtherMode() override { server_->Ask("disable"); }
  void LeaveOtherMode() override { server_->Ask("enable"); }

 private:
  static std::string Chord(std::uint16_t keyCode) {
    std::string chord;
    if ((keyCode & 0x02) != 0) chord += "<Control>";
    if ((keyCode & 0x01) != 0) chord += "<Alt>";
    if ((keyCode & 0x04) != 0) chord += "<Shift>";
    return chord + kLetters.at(static_cast<std::uint8_t>(keyCode >> 8));
  }

  void Launch() {
    if (server_ == nullptr) server_ = std::make_unique<SessionServer>();
  }

  // GNOME Shell reads a changed setting a moment later: it is waited for (the extension
  // answers who holds the chord).
  void SetPending() {
    NeedApplication();
    std::string error;
    const std::shared_ptr<gnome::ShellClient> probe = gnome::ShellClient::Connect(&error);
    ASSERT_NE(probe, nullptr) << error;
    for (const auto& [command, keyCode] : pending_) {
      server_->Ask(command);
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
      const std::string accelerator = GnomeAccelerator(keyCode);
      while (probe->HolderOf(accelerator).value_or(gnome::Holder{}).kind !=
             gnome::HolderKind::Setting) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << command << ": not in force";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    pending_.clear();
  }

  std::unique_ptr<SessionServer> server_;
  // The binders' clients stay until the Shell has gone, so that none outlives its bus.
  std::vector<std::shared_ptr<gnome::ShellClient>> clients_;
  std::vector<std::pair<std::string, std::uint16_t>> pending_;  // settings not made yet
  unsigned taken_ = 0;
};

std::unique_ptr<ContractDesktop> MakeGnomeDesktop() {
  return std::make_unique<GnomeContractDesktop>();
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Gnome, BinderContract, ::testing::Values(&MakeGnomeDesktop));

}  // namespace quarvel::platform::input::testing
