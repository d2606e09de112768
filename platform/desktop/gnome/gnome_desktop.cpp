/*
 * Answers the engine's window queries from lists the client holds and turns its actions into calls
 * to the Shell. Windows() and Find() choose the list: the one kept from a press while there is
 * one, else the latest. Sync() puts the press's list in place and CatchUp() drops it. The contents
 * query reads only `snapshot_`, so a count query must come before it.
 */
#include "platform/desktop/gnome/gnome_desktop.h"

#include <optional>

#include "platform/desktop/listed_windows.h"
#include "platform/desktop/x11/window_title.h"
#include "platform/pm/messages.h"

namespace quarvel::platform::gnome {

// Fields not set here stay zero. The switch list functions use this as their converter too, so an
// entry looks the same whichever query returns it.
pm::SWCNTRL MakeSwitchEntry(const ShellWindow& window) {
  pm::SWCNTRL entry{};
  entry.hwnd = window.id;
  entry.uchVisibility = window.skipTaskbar ? pm::SWL_INVISIBLE : pm::SWL_VISIBLE;
  entry.fbJump = pm::SWL_JUMPABLE;
  // The Shell's titles are UTF-8.
  x11::CopyTitle(window.title, x11::TitleEncoding::Utf8, entry.szSwtitle, sizeof entry.szSwtitle);
  return entry;
}

GnomeDesktop::GnomeDesktop(std::shared_ptr<ShellClient> client) : client_(std::move(client)) {
  snapshot_.reserve(pm::kMaxSwitchEntries);
  ShellClient::Listener listener;
  const auto changed = [this] {
    // Held during the callback, so once SetOnChange() returns the old callback is no longer
    // running. A callback that called SetOnChange() itself would deadlock.
    const std::lock_guard lock(onChangeMutex_);
    if (onChange_) onChange_();
  };
  listener.windowsChanged = changed;
  listener.presence = [changed](bool) { changed(); };
  // Comes last, since the listeners can be called on the client's thread from here on.
  subscription_ = client_->Subscribe(std::move(listener));
}

// The listeners hold `this`, and the shared client may live longer. Unsubscribe() waits for a
// notification in progress, so none reaches a destroyed desktop.
GnomeDesktop::~GnomeDesktop() { client_->Unsubscribe(subscription_); }

std::unique_ptr<GnomeDesktop> GnomeDesktop::Open(std::string* error) {
  std::shared_ptr<ShellClient> client = ShellClient::Connect(error);
  if (client == nullptr) return nullptr;
  return std::make_unique<GnomeDesktop>(std::move(client));
}

void GnomeDesktop::SetOnChange(std::function<void()> onChange) {
  const std::lock_guard lock(onChangeMutex_);
  onChange_ = std::move(onChange);
}

bool GnomeDesktop::Sync() {
  // Taking the view empties it in the client. When no press came since the last call this is null,
  // and the queries go back to the latest list.
  std::optional<PressView> press = client_->TakePressView();
  const std::lock_guard lock(pressMutex_);
  pressView_ = std::move(press);
  return client_->BusConnected();
}

void GnomeDesktop::CatchUp() {
  const std::lock_guard lock(pressMutex_);
  pressView_.reset();
}

std::vector<ShellWindow> GnomeDesktop::Windows() const {
  {
    const std::lock_guard lock(pressMutex_);
    if (pressView_) return pressView_->windows;
  }
  return client_->Windows();
}

std::optional<ShellWindow> GnomeDesktop::Find(std::uint32_t id) const {
  if (id == 0) return std::nullopt;
  {
    const std::lock_guard lock(pressMutex_);
    if (pressView_) return FindWindow(pressView_->windows, id);
  }
  return client_->Find(id);
}

pm::HWND GnomeDesktop::QueryActiveWindow() {
  for (const ShellWindow& window : Windows()) {
    if (window.focused) return window.id;
  }
  return 0;
}

pm::HSWITCH GnomeDesktop::QuerySwitchHandle(pm::HWND hwnd) {
  return Find(hwnd).has_value() ? hwnd : 0;
}

bool GnomeDesktop::QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) {
  if (entry == nullptr) return false;
  const std::optional<ShellWindow> window = Find(hswitch);
  if (!window) return false;
  *entry = MakeSwitchEntry(*window);
  return true;
}

pm::ULONG GnomeDesktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  if (block == nullptr) {
    snapshot_ = Windows();
    // Cut here so that the count returned and the contents copied later agree. ReadSwitchList()
    // does not cut.
    if (snapshot_.size() > pm::kMaxSwitchEntries) snapshot_.resize(pm::kMaxSwitchEntries);
    return static_cast<pm::ULONG>(snapshot_.size());
  }
  return CopySwitchBlock(snapshot_, MakeSwitchEntry, block, bufferBytes);
}

void GnomeDesktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  snapshot_ = Windows();
  FillSwitchEntries(snapshot_, MakeSwitchEntry, entries);
}

bool GnomeDesktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  return FillWindowPos(hwnd, Find(hwnd), swp);
}

bool GnomeDesktop::SetWindowPos(pm::HWND hwnd, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                                pm::ULONG) {
  // Every listed window is shown; a minimized one is brought back by the switch that follows.
  return Find(hwnd).has_value();
}

// Nothing is queued: each command waits for the Shell, and false means that it refused or did not
// answer.
bool GnomeDesktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM) {
  if (msg != pm::WM_SYSCOMMAND || !Find(hwnd)) return false;
  switch (mp1) {
    case pm::SC_MINIMIZE: return client_->Minimize(hwnd);
    case pm::SC_MAXIMIZE: return client_->Maximize(hwnd);
    case pm::SC_RESTORE: return client_->Restore(hwnd);
    // Hiding another program's window has no counterpart: a minimized window is already
    // out of the way.
    case pm::SC_HIDE: return true;
    default: return false;
  }
}

bool GnomeDesktop::SwitchToProgram(pm::HSWITCH hswitch) {
  if (!Find(hswitch)) return false;
  {
    // The Shell switched there on the press itself: once is enough.
    const std::lock_guard lock(pressMutex_);
    if (pressView_ && pressView_->activated == hswitch) {
      // Good for one switch only; a second one to the same window goes to the Shell. 0 matches no
      // later handle, because Find() has turned that away above.
      pressView_->activated = 0;
      return true;
    }
  }
  // Called after the lock is released, as it can block until the Shell answers.
  return client_->Activate(hswitch);
}

}  // namespace quarvel::platform::gnome
