/*
 * Connects the engine to the desktop of the session in separate steps. Choose picks a Wayland back
 * end or marks X11 to be opened later. Install opens X11 if needed, gives the engine its desktop,
 * poster and lock, then starts the capture, whose callbacks query the engine. AnnounceKeys has a
 * running capture look again and says what the keys do. Release takes these back in the opposite
 * order, keeps the back end, and may run twice, as the destructor calls it too.
 */
#include "resident/session/session_wiring.h"

#include <cstdio>
#include <cstdlib>

#include "hook/engine/consume_query.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/qvhook.h"
#include "platform/system/commands/session_commands.h"
#include "platform/system/modules.h"
#include "resident/session/backend_registry.h"
#include "resident/session/own_window_poster.h"

namespace quarvel::resident {

namespace {

// The engine fills the platform's key sets through the queries in Install, so both must count the
// same keys.
static_assert(engine::kKeyCount == platform::input::kBindableKeys);

constexpr pm::ULONG kNoBackEndString = 4140;       // with Xwayland
constexpr pm::ULONG kNoBackEndNoX11String = 4141;  // without it
constexpr pm::ULONG kKeyNameStrings = 6000;        // + key index

void Say(const std::string& line) { std::fprintf(stderr, "quarvel: %s\n", line.c_str()); }

// The desktop's name as the session calls it, for messages.
std::string SessionDesktop() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  return desktop != nullptr && *desktop != '\0' ? desktop : "this Wayland compositor";
}

// Where no Wayland back end fits: what is missing, and what still works.
void ReportMissingBackEnd(const std::string& why) {
  Say(SessionDesktop() + " does not let other programs list and switch its windows (" + why +
      ").");
  Say("Quarvel has back ends for X11, for KDE Plasma, for GNOME Shell (with Quarvel's "
      "extension) and for wlroots compositors such as sway.");
  if (EnvironmentSet("DISPLAY")) {
    Say("using X11 (Xwayland): only X11 programs are seen, and hot keys work only while an "
        "X11 program has the focus.");
  }
}

// Keys named as the resource module names them ("Ctrl+Shift+A"), "" without it.
platform::input::KeyNameLookup KeyNamesOf(pm::HAB hab, pm::HMODULE resources) {
  if (resources == 0) return {};
  return [hab, resources](int keyIndex) {
    char name[84] = {};
    // Key index 12 asks for string 6012; a result of 0 characters gives an empty name.
    const auto id = static_cast<pm::ULONG>(kKeyNameStrings + keyIndex);
    return platform::WinLoadString(hab, resources, id, sizeof name, name) > 0 ? std::string(name)
                                                                             : std::string();
  };
}

}  // namespace

std::unique_ptr<SessionWiring> SessionWiring::Choose() {
  std::unique_ptr<SessionWiring> wiring(new SessionWiring());
  if (!EnvironmentSet("WAYLAND_DISPLAY")) {
    wiring->openX11_ = true;
    return wiring;
  }
  std::string why = "this copy of Quarvel was built without its Wayland back ends";
  const BackendEntry* failed = nullptr;  // the most specific entry that matched
  for (const BackendEntry& entry : WaylandBackends()) {
    if (!entry.matches()) continue;
    std::string error;
    wiring->backend_ = entry.open(&error);
    if (wiring->backend_ != nullptr) {
      wiring->nativeWayland_ = wiring->backend_->NativeWayland();
      return wiring;
    }
    // The first failure is kept: when a second entry matches and fails too, its error is dropped.
    // A later entry that opens still wins.
    if (failed == nullptr) {
      failed = &entry;
      why = error;
    }
  }
  const bool haveX11 = EnvironmentSet("DISPLAY");
  if (failed != nullptr && failed->notice != 0) {
    // The desktop's own advice: what to install or enable.
    Say(why);
    if (haveX11) {
      Say("using X11 (Xwayland) meanwhile: only X11 programs are seen, and hot keys work "
          "only while an X11 program has the focus.");
    }
    wiring->notice_ = haveX11 ? failed->notice : failed->noticeNoX11;
  } else {
    ReportMissingBackEnd(why);
    wiring->notice_ = haveX11 ? kNoBackEndString : kNoBackEndNoX11String;
  }
  // Without Xwayland the window still comes up, as a Wayland client, to say so.
  wiring->nativeWayland_ = !haveX11;
  // X11 is tried even without DISPLAY; if it does not open, Install says why.
  wiring->openX11_ = true;
  return wiring;
}

SessionWiring::~SessionWiring() { Release(); }

void SessionWiring::Install(const WiringHost& host) {
  std::string error;
  if (openX11_ && backend_ == nullptr) backend_ = OpenX11Backend(&error);
  if (backend_ == nullptr) {
    Say("no hot keys: " + error);
    return;
  }
  platform::WindowPoster* poster = host.poster;
  // The wrapper is for a native Wayland back end with a known title; otherwise the engine posts
  // straight to the host's poster.
  if (poster != nullptr && host.ownWindowTitle && backend_->NativeWayland()) {
    poster_ = std::make_unique<OwnWindowPoster>(*poster, *backend_, host.ownWindowTitle);
    poster = poster_.get();
  }
  lock_ = std::make_unique<platform::CommandSystemLock>();
  // The services go to the engine before the capture starts, since the hook may run from the first
  // key on.
  engine::SetHookServices({&backend_->Desktop(), poster, lock_.get()});
  if (const std::string abilities = backend_->Abilities(); !abilities.empty()) Say(abilities);

  CaptureHost capture;
  capture.hook = &HotKeyHook;
  capture.decide = &HotKeyHookVerdict;
  capture.boundKeys = [](platform::input::BoundKeys& keys) { engine::QueryBoundKeys(keys); };
  capture.consumedKeys = [](platform::input::BoundKeys& keys) { engine::QueryConsumedKeys(keys); };
  capture.switchTargets = [](std::span<std::uint32_t> targets) { engine::QuerySwitchTargets(targets); };
  capture.keyName = KeyNamesOf(host.hab, host.resources);
  capture.report = Say;
  capture.onDesktopGone = host.onDesktopGone;
  capture.onRebind = host.onRebind;
  capture.hab = host.hab;
  capture_ = backend_->StartCapture(capture, &error);
  // The services already handed over stay with the engine until Release.
  if (capture_ == nullptr) {
    Say("no hot keys: " + error);
    return;
  }
  // The notice holds a plain pointer, which stays valid because Release clears the notice before
  // it destroys the capture.
  platform::input::KeyCapture* input = capture_.get();
  engine::SetDefinitionsChangedNotice([input] { input->DefinitionsChanged(); });
}

void SessionWiring::AnnounceKeys() {
  if (capture_ == nullptr) return;
  capture_->Resync();
  if (const std::string keys = backend_->KeysMessage(); !keys.empty()) Say(keys);
}

void SessionWiring::Release() {
  engine::SetDefinitionsChangedNotice(nullptr);  // before the capture goes
  capture_.reset();  // joins the capture's thread; every grab or binding is released
  // Install sets lock_ just before it hands over the services, so a second Release, or one after a
  // failed open, leaves the engine's services alone.
  if (lock_ != nullptr) engine::SetHookServices({});
  // The poster goes once the engine no longer has it; its destructor joins a thread that uses
  // backend_, which still exists here.
  poster_.reset();
  lock_.reset();
}

}  // namespace quarvel::resident
