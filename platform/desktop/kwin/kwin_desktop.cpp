/*
 * Answers the desktop's window queries and requests from a KWinWindowList that Open or
 * WithoutWindows puts behind it. Lookups go straight to the list and fail when it no longer holds
 * the window, while switch lists are built from a copy held in snapshot_, with MakeSwitchEntry
 * turning each window into an entry. Counting and copying the switch list are two calls that share
 * that copy, so the count has to come first. KWinCompositor stands apart from this: it opens a
 * short connection of its own and uses no window list.
 */
#include "platform/desktop/kwin/kwin_desktop.h"

#include <wayland-client.h>

#include <algorithm>
#include <cstring>

#include "platform/desktop/kwin/plasma_window_list.h"
#include "platform/desktop/kwin/script_window_list.h"
#include "platform/desktop/listed_windows.h"
#include "platform/desktop/x11/window_title.h"
#include "platform/pm/messages.h"

namespace quarvel::platform::kwin {

namespace {

// Where KWin's windows cannot be read: nothing is listed, nothing is found.
class NoWindowList final : public KWinWindowList {
 public:
  explicit NoWindowList(std::string why) : why_(std::move(why)) {}
  std::string How() const override { return "no window list (" + why_ + ")"; }
  // Sync and Connected succeed here so that a caller does not take the missing list for a KWin
  // that has gone.
  bool Sync() override { return true; }
  bool Connected() const override { return true; }
  void SetOnChange(std::function<void()>) override {}
  std::vector<KWinWindow> Snapshot() const override { return {}; }
  std::optional<KWinWindow> Find(std::uint32_t) const override { return std::nullopt; }
  bool Activate(std::uint32_t) override { return false; }
  bool SetMinimized(std::uint32_t, bool) override { return false; }
  bool SetMaximized(std::uint32_t, bool) override { return false; }

 private:
  std::string why_;
};

// `data` is the `found` flag of KWinCompositor. It is only ever set to true, so the order in which
// the globals arrive does not matter and one match is enough.
void OnGlobal(void* data, wl_registry*, std::uint32_t, const char* interface, std::uint32_t) {
  static const char* const kKWinGlobals[] = {"org_kde_plasma_virtual_desktop_management",
                                             "kde_output_device_v2"};
  for (const char* name : kKWinGlobals) {
    if (std::strcmp(interface, name) == 0) *static_cast<bool*>(data) = true;
  }
}
// Must exist although it does nothing: libwayland aborts when an event arrives whose listener slot
// is null.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

}  // namespace

bool KWinCompositor() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) return false;
  bool found = false;
  static const wl_registry_listener kListener = {OnGlobal, OnGlobalRemove};
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kListener, &found);
  // Globals arrive as events, so `found` means nothing before this round trip. The compositor
  // announces its globals ahead of the reply that ends it.
  wl_display_roundtrip(display);
  wl_registry_destroy(registry);
  wl_display_disconnect(display);
  return found;
}

std::unique_ptr<KWinDesktop> KWinDesktop::WithoutWindows(std::string why) {
  return std::make_unique<KWinDesktop>(std::make_unique<NoWindowList>(std::move(why)));
}

pm::SWCNTRL MakeSwitchEntry(const KWinWindow& window) {
  pm::SWCNTRL entry{};
  entry.hwnd = window.id;
  entry.processId = window.pid;
  // The two flags are independent: a window with skipTaskbar set and skipSwitcher clear becomes
  // SWL_INVISIBLE and still SWL_JUMPABLE.
  entry.uchVisibility = window.skipTaskbar ? pm::SWL_INVISIBLE : pm::SWL_VISIBLE;
  entry.fbJump = window.skipSwitcher ? pm::SWL_NOTJUMPABLE : pm::SWL_JUMPABLE;
  // Wayland titles are UTF-8 by definition, and KWin hands X11 titles on as UTF-8.
  x11::CopyTitle(window.title, x11::TitleEncoding::Utf8, entry.szSwtitle, sizeof entry.szSwtitle);
  return entry;
}

KWinDesktop::KWinDesktop(std::unique_ptr<KWinWindowList> windows) : windows_(std::move(windows)) {
  snapshot_.reserve(pm::kMaxSwitchEntries);
}

// With Any, a refused protocol is not yet a failure: its message is kept and the script is tried.
// Protocol stops at the first failure, and Script never opens the protocol.
std::unique_ptr<KWinDesktop> KWinDesktop::Open(
    WindowSource source, std::string* error,
    const std::function<void(const std::string&)>& beforeScriptLoads) {
  std::string protocolError;
  if (source != WindowSource::Script) {
    if (auto list = PlasmaWindowList::Open(nullptr, &protocolError)) {
      return std::make_unique<KWinDesktop>(std::move(list));
    }
    if (source == WindowSource::Protocol) {
      if (error != nullptr) *error = protocolError;
      return nullptr;
    }
  }
  std::string scriptError;
  if (auto list = ScriptWindowList::Open(&scriptError, beforeScriptLoads)) {
    return std::make_unique<KWinDesktop>(std::move(list));
  }
  // Only Script leaves protocolError empty here. After Any, both reasons are reported, as
  // "protocol reason; script reason".
  if (error != nullptr) {
    *error = protocolError.empty() ? scriptError : protocolError + "; " + scriptError;
  }
  return nullptr;
}

// Takes the first window marked active; 0 when none is, as with an empty list.
pm::HWND KWinDesktop::QueryActiveWindow() {
  for (const KWinWindow& window : windows_->Snapshot()) {
    if (window.active) return window.id;
  }
  return 0;
}

pm::HSWITCH KWinDesktop::QuerySwitchHandle(pm::HWND hwnd) {
  if (hwnd == 0) return 0;
  return windows_->Find(hwnd).has_value() ? hwnd : 0;
}

bool KWinDesktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  if (entry == nullptr || hswitch == 0) return false;
  const std::optional<KWinWindow> window = windows_->Find(hswitch);
  if (!window) return false;
  *entry = MakeSwitchEntry(*window);
  return true;
}

// A null block asks for the count and takes a new snapshot; a later call with a block copies from
// that same snapshot. Windows that open or close between the two calls therefore cannot make the
// entries disagree with the count.
pm::ULONG KWinDesktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  if (block == nullptr) {
    snapshot_ = windows_->Snapshot();
    if (snapshot_.size() > pm::kMaxSwitchEntries) snapshot_.resize(pm::kMaxSwitchEntries);
    return static_cast<pm::ULONG>(snapshot_.size());
  }
  return CopySwitchBlock(snapshot_, MakeSwitchEntry, block, bufferBytes);
}

// Replaces the snapshot that a count query left, so a copy made afterwards sees this newer list.
void KWinDesktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  snapshot_ = windows_->Snapshot();
  FillSwitchEntries(snapshot_, MakeSwitchEntry, entries);
}

bool KWinDesktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  return FillWindowPos(hwnd, windows_->Find(hwnd), swp);
}

// Position, size, order and flags are all ignored; the result only tells whether the window is
// still listed.
bool KWinDesktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                               pm::ULONG) {
  // Every listed window is mapped; a minimized one is shown by the switch that follows.
  return windows_->Find(hwnd).has_value();
}

bool KWinDesktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM) {
  return PostSystemCommand(*windows_, hwnd, msg, mp1);
}

bool KWinDesktop::SwitchToProgram(pm::HSWITCH hswitch) {
  return ActivateListed(*windows_, hswitch);
}

}  // namespace quarvel::platform::kwin
