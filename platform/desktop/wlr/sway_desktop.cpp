/*
 * Lays sway's scratchpad over the foreign-toplevel desktop: most calls go to wlr_, and the answers
 * or actions that concern minimizing are adjusted by what sway's tree says. ReadTree fills views_
 * and viewOf_, which the position query, the messages and the switch consult. mutex_ covers the
 * IPC connection and that cached reading. It is taken before the window list's own lock, because
 * ReadTree takes a snapshot of the list while holding it.
 */
#include "platform/desktop/wlr/sway_desktop.h"

#include <cstdlib>
#include <cstring>

#include "platform/pm/messages.h"

namespace quarvel::platform::wlr {

namespace {

// How long a reading of the tree may answer the queries of one operation: long enough
// for a search over the whole list, short enough that a later call never sees old states.
constexpr auto kTreeLifetime = std::chrono::milliseconds(250);

// Sway's criteria hold for a whole comma-separated chain, so "[con_id=12] scratchpad show,
// floating disable" applies both commands to container 12.
std::string OnContainer(std::int64_t conId, const char* command) {
  return "[con_id=" + std::to_string(conId) + "] " + command;
}

}  // namespace

SwayDesktop::SwayDesktop(std::unique_ptr<WlrDesktop> wlr, std::unique_ptr<SwayIpc> ipc)
    : wlr_(std::move(wlr)), ipc_(std::move(ipc)) {
  std::lock_guard<std::mutex> guard(mutex_);
  ReadTree();
}

WindowFunctions SwayDesktop::Functions() const {
  return {Support::Yes, Support::Yes, Support::No, Support::Yes};
}

// Call with mutex_ held. The time is taken before the request, so a slow reply counts as older,
// not newer. A failed request leaves no views, and then no window counts as minimized by the
// scratchpad. viewOf_ indexes views_, so the two are replaced together.
void SwayDesktop::ReadTree() {
  treeTime_ = Clock::now();
  std::optional<std::string> tree = ipc_->Request(ipc::kGetTree, "");
  views_ = tree ? ParseSwayTree(*tree) : std::vector<SwayView>{};
  viewOf_ = MatchViews(wlr_->List().Snapshot(), views_);
}

bool SwayDesktop::Sync() {
  // The protocol's events come first, so that the snapshot in ReadTree already has the newest
  // windows to pair.
  const bool connected = wlr_->Sync();
  std::lock_guard<std::mutex> guard(mutex_);
  ReadTree();
  return connected;
}

void SwayDesktop::TreeIsCurrent() {
  std::lock_guard<std::mutex> guard(mutex_);
  treeTime_ = Clock::now();
}

// Call with mutex_ held. The pointer goes into views_ and dies with the next ReadTree. An unknown
// handle costs one fresh reading, whatever the age of the last.
SwayView* SwayDesktop::ViewOf(pm::HWND hwnd) {
  const auto it = viewOf_.find(hwnd);
  if (it == viewOf_.end()) {
    // A window that the last reading did not show yet.
    ReadTree();
    const auto again = viewOf_.find(hwnd);
    return again == viewOf_.end() ? nullptr : &views_[again->second];
  }
  return &views_[it->second];
}

bool SwayDesktop::Command(const std::string& command) {
  const std::optional<std::string> reply = ipc_->Request(ipc::kRunCommand, command);
  // Every command of the list answers; a failed one says "success": false.
  return reply.has_value() && reply->find("\"success\": false") == std::string::npos &&
         reply->find("\"success\":false") == std::string::npos;
}

pm::ULONG SwayDesktop::QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) {
  const pm::ULONG result = wlr_->QuerySwitchList(block, bufferBytes);
  // A null block asks for the count, which starts a search; only then is the tree's age checked. A
  // reading 100 ms old stands, one 300 ms old is replaced.
  if (block == nullptr) {
    std::lock_guard<std::mutex> guard(mutex_);
    if (Clock::now() - treeTime_ >= kTreeLifetime) ReadTree();
  }
  return result;
}

void SwayDesktop::ReadSwitchList(std::vector<pm::SWENTRY>& entries) {
  wlr_->ReadSwitchList(entries);
  std::lock_guard<std::mutex> guard(mutex_);
  if (Clock::now() - treeTime_ >= kTreeLifetime) ReadTree();
}

bool SwayDesktop::QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) {
  if (!wlr_->QueryWindowPos(hwnd, swp)) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  const auto it = viewOf_.find(hwnd);
  // This uses the last reading and never asks sway. The scratchpad replaces all the flags the
  // protocol gave; a window without a partner keeps them.
  if (it != viewOf_.end() && views_[it->second].scratchpad) swp->fl = pm::SWP_MINIMIZE;
  return true;
}

bool SwayDesktop::PostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (msg != pm::WM_SYSCOMMAND || (mp1 != pm::SC_MINIMIZE && mp1 != pm::SC_RESTORE)) {
    return wlr_->PostMsg(hwnd, msg, mp1, mp2);
  }
  // viewOf_ can still hold a window that closed after the last reading, so the live list is asked
  // first.
  if (!wlr_->List().Find(hwnd)) return false;
  std::lock_guard<std::mutex> guard(mutex_);
  SwayView* view = ViewOf(hwnd);
  if (view == nullptr) return false;
  if (mp1 == pm::SC_MINIMIZE) {
    if (view->scratchpad) return true;
    if (!Command(OnContainer(view->conId, "move scratchpad"))) return false;
    // Noted at once, so that queries before the next reading already see the new state.
    view->scratchpad = true;
    return true;
  }
  // Restore: back from the scratchpad into the layout; a maximized state is the protocol's.
  if (view->scratchpad) {
    if (!Command(OnContainer(view->conId, "scratchpad show, floating disable"))) return false;
    view->scratchpad = false;
  }
  return wlr_->PostMsg(hwnd, msg, mp1, mp2);
}

bool SwayDesktop::SwitchToProgram(pm::HSWITCH hswitch) {
  if (!wlr_->List().Find(hswitch)) return false;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    SwayView* view = ViewOf(hswitch);
    if (view != nullptr && view->scratchpad) {
      // The protocol's activation leaves a scratchpad window hidden: bring it back first.
      const bool shown = Command(OnContainer(view->conId, "scratchpad show, floating disable, focus"));
      // The command chain ends in focus, so no protocol activation follows; on failure the flag
      // stays and the switch reports false.
      if (shown) view->scratchpad = false;
      return shown;
    }
  }
  return wlr_->SwitchToProgram(hswitch);
}

std::unique_ptr<WaylandDesktop> OpenWaylandDesktop(std::string* error) {
  std::unique_ptr<WlrDesktop> wlr = WlrDesktop::Open(error);
  if (wlr == nullptr) return nullptr;
  const char* swaySocket = std::getenv("SWAYSOCK");
  if (swaySocket != nullptr && *swaySocket != '\0') {
    std::string ipcError;
    std::unique_ptr<SwayIpc> ipc = SwayIpc::Connect(swaySocket, &ipcError);
    // A sway that does not answer is no error: ipcError is dropped and the plain protocol desktop
    // is returned below.
    if (ipc != nullptr) return std::make_unique<SwayDesktop>(std::move(wlr), std::move(ipc));
  }
  return wlr;
}

}  // namespace quarvel::platform::wlr
