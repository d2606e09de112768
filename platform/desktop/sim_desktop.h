// An in-memory desktop: a switch list the test lays out, and a record of every action the
// engine takes, in order, so that a test can assert the exact sequence.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop/desktop.h"

namespace quarvel::platform {

struct SimWindow {
  std::string title;
  pm::ULONG state = pm::SWP_RESTORE;  // SWP_* bits reported in SWP::fl
  bool invisible = false;             // uchVisibility = SWL_INVISIBLE
  bool notJumpable = false;           // fbJump = SWL_NOTJUMPABLE
  pm::HWND hwnd = 0;                  // 0: assigned by Add (100, 101, ...)
};

struct SimAction {
  enum Kind { Show, Post, Switch } kind;
  pm::HWND hwnd;
  pm::ULONG msg = 0;     // Post only
  pm::MPARAM mp1 = 0;    // Post only
  pm::MPARAM mp2 = 0;    // Post only
  friend bool operator==(const SimAction&, const SimAction&) = default;
};

class SimDesktop final : public Desktop {
 public:
  SimDesktop();

  // Appends a window to the switch list and returns its handle; its switch handle is
  // the same number.
  pm::HWND Add(SimWindow window);
  // Empties the list; handles are assigned from 100 again.
  void Clear();
  void SetActive(pm::HWND hwnd) { active_ = hwnd; }
  // Makes every query of the switch list fail as if the window system refused it.
  void SetListFails(bool fails) { listFails_ = fails; }
  // A desktop without a maximized state (default: it has one).
  void SetCanMaximize(bool can) { canMaximize_ = can; }

  const std::vector<SimAction>& Actions() const { return actions_; }
  void ClearActions() { actions_.clear(); }
  int ListQueries() const { return listQueries_; }

  pm::HWND QueryActiveWindow() override;
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override;
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override;
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override;
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override;
  bool CanMaximize() const override { return canMaximize_; }
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override;
  bool SetWindowPos(pm::HWND hwnd, pm::HWND insertBehind, pm::LONG x, pm::LONG y, pm::LONG cx,
                    pm::LONG cy, pm::ULONG fl) override;
  bool PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) override;
  bool SwitchToProgram(pm::HSWITCH hswitch) override;

 private:
  // A window with its switch entry, laid out once when it is added.
  struct Listed {
    SimWindow window;
    pm::SWCNTRL entry;
  };
  const Listed* Find(pm::HWND hwnd) const;
  static pm::SWCNTRL MakeEntry(const SimWindow& window);

  std::vector<Listed> windows_;
  std::vector<SimAction> actions_;
  pm::HWND active_ = 0;
  pm::HWND nextHandle_ = 100;
  bool listFails_ = false;
  bool canMaximize_ = true;
  int listQueries_ = 0;
};

}  // namespace quarvel::platform
