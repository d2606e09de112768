// The desktop on a wlroots compositor, over the foreign-toplevel-management protocol.
//
// The switch list is the compositor's list of top-level windows in its order; a window's
// number (see toplevel_list.h) is both its HWND and its HSWITCH. Titles are cut to 63
// bytes on a UTF-8 boundary; every entry is visible and jumpable. `fl` reports
// SWP_MINIMIZE and SWP_MAXIMIZE from the window's states, else SWP_RESTORE. Minimize,
// maximize and restore are requests that a compositor may ignore (sway 1.7 does; see
// SwayDesktop). A window that has gone makes every call about it fail, never fatally.
//
// A count query of the switch list takes a snapshot that the contents query answers;
// queries read the events that have arrived without waiting for the compositor. Sync()
// makes one round trip: a key press calls it first, so that it sees every change made
// before the key went down.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/desktop/desktop.h"
#include "platform/desktop/wlr/toplevel_list.h"

namespace quarvel::platform::wlr {

// What the window system does with the engine's requests.
enum class Support { Yes, Requested, No };  // Requested: asked for, the compositor may ignore it

struct WindowFunctions {
  Support activate = Support::Yes;
  Support minimize = Support::Requested;
  Support maximize = Support::Requested;
  Support restore = Support::Requested;
};

// A desktop on a Wayland compositor: the Desktop calls, plus what the hosting program needs.
class WaylandDesktop : public Desktop {
 public:
  // One round trip to the compositor (and to its IPC, where used). False once it has gone.
  virtual bool Sync() = 0;
  virtual bool Connected() const = 0;
  virtual ToplevelList& List() = 0;
  virtual WindowFunctions Functions() const = 0;
  // For messages: "sway", "a wlroots compositor".
  virtual std::string Name() const = 0;
};

class WlrDesktop final : public WaylandDesktop {
 public:
  explicit WlrDesktop(std::unique_ptr<ToplevelList> list);
  // Connects to $WAYLAND_DISPLAY. Null, with `error` set, when the compositor lacks the protocol.
  static std::unique_ptr<WlrDesktop> Open(std::string* error);

  bool Sync() override { return list_->Sync(); }
  bool Connected() const override { return list_->Connected(); }
  ToplevelList& List() override { return *list_; }
  WindowFunctions Functions() const override { return {}; }
  std::string Name() const override { return "a wlroots compositor"; }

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
  std::unique_ptr<ToplevelList> list_;
  std::vector<Toplevel> snapshot_;  // the whole list, taken by the latest count query
};

// The switch entry of a window: its number, visible, jumpable, the title cut to fit.
pm::SWCNTRL MakeSwitchEntry(const Toplevel& window);

}  // namespace quarvel::platform::wlr
