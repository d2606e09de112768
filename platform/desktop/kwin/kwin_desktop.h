// The desktop on KDE Plasma (KWin on Wayland), over one of the two window lists of
// kwin_windows.h: KDE's window-management protocol where KWin grants it, a KWin script
// where it does not.
//
// The switch list is KWin's list of windows in its order; a window's number is both its
// HWND and its HSWITCH. Titles are cut to 63 bytes on a UTF-8 boundary. A window that KWin
// keeps off the task bar is invisible, one it keeps out of the window switcher is not
// jumpable. `fl` reports SWP_MINIMIZE and SWP_MAXIMIZE from the window's states, else
// SWP_RESTORE. Minimize, maximize, restore and the switch are requests KWin carries out
// after the call; the switch also unminimizes the window and, for a window on another
// virtual desktop, shows that desktop. A window that has gone makes every call about it
// fail, never fatally.
//
// Queries read what the list holds without waiting for KWin; Sync() makes one round trip,
// and a key press calls it first, so that it sees every change made before the key.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/kwin/kwin_windows.h"

namespace quarvel::platform::kwin {

enum class WindowSource {
  Any,       // the protocol where KWin grants it, else a script
  Protocol,  // KDE's window-management protocol only
  Script,    // a KWin script only
};

class KWinDesktop final : public Desktop {
 public:
  explicit KWinDesktop(std::unique_ptr<KWinWindowList> windows);
  // Connects to KWin ($WAYLAND_DISPLAY and the session bus). Null, with `error` set, when
  // no source answers. The script needs a QCoreApplication; the protocol does not.
  static std::unique_ptr<KWinDesktop> Open(WindowSource source, std::string* error);
  // A desktop that lists no window, where KWin's windows cannot be read.
  static std::unique_ptr<KWinDesktop> WithoutWindows(std::string why);

  bool Sync() { return windows_->Sync(); }
  // What KWin has sent by now, without a round trip (see kwin_watch.h).
  bool CatchUp() { return windows_->CatchUp(); }
  bool Connected() const { return windows_->Connected(); }
  void SetOnChange(std::function<void()> onChange) { windows_->SetOnChange(std::move(onChange)); }
  KWinWindowList& Windows() { return *windows_; }
  // For messages.
  std::string Name() const { return "KDE Plasma"; }
  std::string How() const { return windows_->How(); }

  pm::HWND QueryActiveWindow() override;
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override;
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override;
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override;
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override;
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override;
  bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y, pm::LONG cx,
                    pm::LONG cy, pm::ULONG fl) override;
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
  bool SwitchToProgram(pm::HSWITCH hswitch) override;

 private:
  std::unique_ptr<KWinWindowList> windows_;
  std::vector<KWinWindow> snapshot_;  // taken by the latest count query
};

// The switch entry of a window: its number, the flags above, the title cut to fit.
pm::SWCNTRL MakeSwitchEntry(const KWinWindow& window);

// Whether the compositor at $WAYLAND_DISPLAY is KWin: it offers globals of KDE's own that
// KWin gives every client (its virtual desktops, its output devices).
bool KWinCompositor();

}  // namespace quarvel::platform::kwin
