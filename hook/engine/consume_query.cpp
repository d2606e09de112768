#include "hook/engine/consume_query.h"

#include <memory>

#include "hook/engine/engine_state.h"
#include "hook/engine/hook_dispatch.h"

namespace quarvel::engine {

namespace {

// Answers every query from the real desktop and holds every action back.
class DryRunDesktop final : public platform::Desktop {
 public:
  explicit DryRunDesktop(platform::Desktop& real) : real_(real) {}
  pm::HWND QueryActiveWindow() override { return real_.QueryActiveWindow(); }
  pm::HSWITCH QuerySwitchHandle(pm::HWND hwnd) override { return real_.QuerySwitchHandle(hwnd); }
  bool QuerySwitchEntry(pm::HSWITCH hswitch, pm::SWCNTRL* entry) override {
    return real_.QuerySwitchEntry(hswitch, entry);
  }
  pm::ULONG QuerySwitchList(pm::SWBLOCK* block, pm::ULONG bufferBytes) override {
    return real_.QuerySwitchList(block, bufferBytes);
  }
  bool QueryWindowPos(pm::HWND hwnd, pm::SWP* swp) override { return real_.QueryWindowPos(hwnd, swp); }
  bool SetWindowPos(pm::HWND, pm::HWND, pm::LONG, pm::LONG, pm::LONG, pm::LONG, pm::ULONG) override {
    return true;
  }
  bool PostMsg(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) override { return true; }
  bool SwitchToProgram(pm::HSWITCH) override { return true; }

 private:
  platform::Desktop& real_;
};

// Runs the dispatch of `keyIndex` with actions held back, then puts `state` back as
// `saved` holds it.
bool DryDispatch(int keyIndex, EngineState& state, const EngineState& saved) {
  DryRunDesktop dry(ActiveDesktop());
  // No poster and no lock: the main window is not told, the screen is not locked.
  state.services = {&dry, nullptr, nullptr};
  const bool consumed = DispatchKey(state.registration.hab, keyIndex) != 0;
  state = saved;
  return consumed;
}

}  // namespace

bool WouldConsumeKey(int keyIndex) {
  if (keyIndex < 0 || keyIndex >= kKeyCount) return false;
  EngineState& state = Engine();
  const auto saved = std::make_unique<EngineState>(state);
  return DryDispatch(keyIndex, state, *saved);
}

void QueryConsumedKeys(std::array<KeyCode, kKeyCount>& codes) {
  EngineLockGuard guard(EngineLock());
  EngineState& state = Engine();
  const auto saved = std::make_unique<EngineState>(state);
  for (std::size_t i = 0; i < codes.size(); ++i) {
    const BindingCode code = state.definitions.defs[i];
    const bool bound = code != NOTHING && code <= kLastValidBinding;
    codes[i] = bound && DryDispatch(static_cast<int>(i), state, *saved) ? KeyTable[i] : 0;
  }
}

}  // namespace quarvel::engine
