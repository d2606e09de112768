#include "resident/session_backend.h"

#include <signal.h>

#include <QTimer>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "platform/pm/messages.h"
#include "platform/win/messages.h"
#include "resident/resident_state.h"

#ifdef QUARVEL_HAVE_WAYLAND
#include "hook/engine/consume_query.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/wlr/sway_desktop.h"
#include "platform/input/sway/sway_input_hook.h"
#include "platform/system/commands/session_commands.h"
#include "platform/win/qt_window_poster.h"
#endif

namespace quarvel::resident {

namespace {

constexpr pm::ULONG kNoBackEndString = 4140;         // with Xwayland
constexpr pm::ULONG kNoBackEndNoX11String = 4141;    // without it

bool Set(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// The desktop's name as the session calls it, for messages.
std::string SessionDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && *desktop != '\0' ? desktop : "this Wayland compositor";
}

// Installs another installer's hook, then tells the user, in the main window's message
// box, what the desktop keeps Quarvel from doing (the window exists once the loop runs).
class NoticeInstaller final : public HookInstaller {
 public:
  NoticeInstaller(std::unique_ptr<HookInstaller> inner, pm::ULONG notice)
      : inner_(std::move(inner)), notice_(notice) {}
  void Install(pm::HAB hab) override {
    inner_->Install(hab);
    const pm::ULONG notice = notice_;
    QTimer::singleShot(0, [notice] { platform::win::WinPostMsg(Resident().client, pm::UM_MESSAGE, notice, 0); });
  }
  void Release() override { inner_->Release(); }

 private:
  std::unique_ptr<HookInstaller> inner_;
  pm::ULONG notice_;
};

// Where no back end fits: what is missing, and what still works.
void ReportMissingBackEnd(const std::string& why) {
  const std::string desktop = SessionDesktop();
  std::fprintf(stderr,
               "quarvel: %s does not let other programs list and switch its windows (%s).\n"
               "quarvel: Quarvel has back ends for X11 and for wlroots compositors such as sway;"
               " the ones for KDE (KWin scripting) and GNOME (a Shell extension) are not built"
               " yet.\n",
               desktop.c_str(), why.c_str());
  if (Set("DISPLAY")) {
    std::fprintf(stderr, "quarvel: using X11 (Xwayland): only X11 programs are seen, and hot "
                         "keys work only while an X11 program has the focus.\n");
  }
}

#ifdef QUARVEL_HAVE_WAYLAND

const char* Describe(platform::wlr::Support support) {
  switch (support) {
    case platform::wlr::Support::Yes: return "yes";
    case platform::wlr::Support::Requested: return "asked for; the compositor may ignore it";
    case platform::wlr::Support::No: return "no";
  }
  return "no";
}

// A Wayland compositor gives the focus only to a window the user or a focus-granting
// program chose: Qt's own activation request is ignored. So after the hook has told the
// main window to come forward, the main window is activated through the desktop, as any
// other window would be, once it is mapped.
class ActivatingPoster final : public platform::WindowPoster {
 public:
  explicit ActivatingPoster(platform::wlr::WaylandDesktop& desktop)
      : desktop_(desktop), thread_([this] { Run(); }) {}
  ~ActivatingPoster() override {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override {
    const bool posted = poster_.PostMsg(hwnd, msg, mp1, mp2);
    if (msg == pm::UM_SHOWMAIN) {
      std::lock_guard lock(mutex_);
      pending_ = true;
      wake_.notify_all();
    }
    return posted;
  }

 private:
  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [this] { return pending_ || stop_; });
      if (stop_) return;
      pending_ = false;
      lock.unlock();
      ActivateMainWindow();
      lock.lock();
    }
  }

  // Waits, a bounded time, for the main window to be listed, then activates it.
  void ActivateMainWindow() {
    const std::string caption = Resident().caption;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (std::chrono::steady_clock::now() < deadline) {
      desktop_.List().Sync();
      for (const platform::wlr::Toplevel& window : desktop_.List().Snapshot()) {
        if (window.title == caption && window.appId == "quarvel") {
          desktop_.SwitchToProgram(window.id);
          return;
        }
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  platform::wlr::WaylandDesktop& desktop_;
  platform::win::QtWindowPoster poster_;
  std::mutex mutex_;
  std::condition_variable wake_;
  bool pending_ = false;
  bool stop_ = false;
  std::thread thread_;
};

class WaylandHookInstaller final : public HookInstaller {
 public:
  explicit WaylandHookInstaller(std::unique_ptr<platform::wlr::WaylandDesktop> desktop)
      : desktop_(std::move(desktop)), poster_(*desktop_) {}

  void Install(pm::HAB hab) override {
    engine::SetHookServices({desktop_.get(), &poster_, &lock_});
    const platform::wlr::WindowFunctions functions = desktop_->Functions();
    std::fprintf(stderr,
                 "quarvel: desktop: %s. Switch to a window: %s; minimize: %s%s; maximize: %s; "
                 "restore: %s.\n",
                 desktop_->Name().c_str(), Describe(functions.activate),
                 Describe(functions.minimize),
                 desktop_->Name() == "sway" ? " (the scratchpad)" : "", Describe(functions.maximize),
                 Describe(functions.restore));
    if (desktop_->Name() != "sway") {
      std::fprintf(stderr, "quarvel: no hot keys: this compositor offers no way to bind keys "
                           "that Quarvel can use yet; the view dialog still switches windows.\n");
      return;
    }
    platform::input::SwayHookOptions options;
    options.hook = &HotKeyHook;
    options.consumedKeys = [](platform::input::BoundKeys& keys) { engine::QueryConsumedKeys(keys); };
    options.desktop = desktop_.get();
    options.hab = hab;
    // The end runs as for a closing window; the main window's own connection ends with it.
    options.onCompositorGone = [] { ::raise(SIGTERM); };
    std::string error;
    input_ = platform::input::SwayInputHook::Start(std::move(options), &error);
    if (input_ == nullptr) {
      std::fprintf(stderr, "quarvel: no hot keys: %s\n", error.c_str());
      return;
    }
    platform::input::SwayInputHook* input = input_.get();
    engine::SetDefinitionsChangedNotice([input] { input->DefinitionsChanged(); });
    std::fprintf(stderr, "quarvel: hot keys: sway bindings, kept to the keys that act now; an "
                         "unbound key, or a switch whose program is not running, reaches the "
                         "program as typed.\n");
  }

  void Release() override {
    engine::SetDefinitionsChangedNotice(nullptr);  // before the hook goes
    input_.reset();  // joins the hook's thread and unbinds
    engine::SetHookServices({});
  }

 private:
  std::unique_ptr<platform::wlr::WaylandDesktop> desktop_;
  ActivatingPoster poster_;
  platform::CommandSystemLock lock_;
  std::unique_ptr<platform::input::SwayInputHook> input_;
};

#endif

}  // namespace

std::unique_ptr<HookInstaller> MakeSessionHookInstaller() {
  if (!Set("WAYLAND_DISPLAY")) return MakeX11HookInstaller();
#ifdef QUARVEL_HAVE_WAYLAND
  std::string error;
  std::unique_ptr<platform::wlr::WaylandDesktop> desktop =
      platform::wlr::OpenWaylandDesktop(&error);
  if (desktop != nullptr) {
    // The main window as a native Wayland client, unless the user chose otherwise.
    if (!Set("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "wayland", 1);
    return std::make_unique<WaylandHookInstaller>(std::move(desktop));
  }
  ReportMissingBackEnd(error);
#else
  ReportMissingBackEnd("this copy of Quarvel was built without its Wayland back ends");
#endif
  const bool haveX11 = Set("DISPLAY");
  // Without Xwayland the window still comes up, as a Wayland client, to say so.
  if (!haveX11 && !Set("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "wayland", 1);
  return std::make_unique<NoticeInstaller>(MakeX11HookInstaller(),
                                           haveX11 ? kNoBackEndString : kNoBackEndNoX11String);
}

}  // namespace quarvel::resident
