/*
 * Holds the engine's one state object and the notice that reports changes to it, each behind its
 * own lock. Engine and ActiveDesktop return references without locking, so their callers hold
 * EngineLock for as long as they use them. SetHookServices, QueryBoundKeys and ResetEngine take it
 * themselves.
 */
#include "hook/engine/engine_state.h"

namespace quarvel::engine {

namespace {

// Stands in until a host installs a desktop: no windows, no active window.
class EmptyDesktop final : public platform::Desktop {
 public:
  pm::HWND QueryActiveWindow() override { return 0; }
  pm::HSWITCH QuerySwitchHandle(pm::HWND) override { return 0; }
  bool QuerySwitchEntry(pm::HSWITCH, pm::SWCNTRL*) override { return false; }
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG) override {
    if (block != nullptr) block->cswentry = 0;
    return 0;
  }
  void ReadSwitchList(std::vector<pm::SWENTRY>& entries) override { entries.clear(); }
  bool QueryWindowPos(pm::HWND, pm::SWP* swp) override {
    *swp = {};
    return false;
  }
  bool SetWindowPos(pm::HWND, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG,
                    pm::ULONG) override {
    return false;
  }
  bool PostMsg(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) override { return false; }
  bool SwitchToProgram(pm::HSWITCH) override { return false; }
};

EmptyDesktop emptyDesktop;
EngineState state;

// Behind a lock of its own: a notice must not wait for the engine lock, which the input
// thread holds while it handles a key.
std::mutex noticeLock;
std::function<void()> definitionsChangedNotice;

}  // namespace

std::recursive_mutex& EngineLock() {
  // Built on the first call, so it is ready even for code that runs while other globals are being
  // constructed.
  static std::recursive_mutex lock;
  return lock;
}

EngineState& Engine() { return state; }

platform::Desktop& ActiveDesktop() {
  return state.services.desktop != nullptr ? *state.services.desktop : emptyDesktop;
}

void SetHookServices(const HookServices& services) {
  EngineLockGuard guard(EngineLock());
  // Copies pointers, not the objects: the host keeps ownership and must keep them alive while
  // installed.
  state.services = services;
}

void QueryBoundKeys(std::array<KeyCode, kKeyCount>& codes) {
  EngineLockGuard guard(EngineLock());
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const BindingCode code = state.definitions.defs[i];
    codes[i] = code != NOTHING && code <= kLastValidBinding ? KeyTable[i] : 0;
  }
}

void NotifyDefinitionsChanged() { NotifyEngineChanged(); }

void NotifyEngineChanged() {
  // Held during the call and not recursive, so the notice must not send or install a notice
  // itself.
  std::lock_guard guard(noticeLock);
  if (definitionsChangedNotice) definitionsChangedNotice();
}

void SetDefinitionsChangedNotice(std::function<void()> notice) {
  // Waits for a running notice to end, so after the return the replaced one is no longer in use.
  std::lock_guard guard(noticeLock);
  definitionsChangedNotice = std::move(notice);
}

void ResetEngine() {
  {
    EngineLockGuard guard(EngineLock());
    state = EngineState{};
  }
  SetDefinitionsChangedNotice(nullptr);
}

}  // namespace quarvel::engine
