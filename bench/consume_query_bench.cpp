// "Would this press be consumed" for every key at once, as a binding-sync capture asks it
// after each window or engine change, next to baselines measured in the same run (see
// bench/run-hook-bench for the ratios).
#include <benchmark/benchmark.h>

#include <array>
#include <string>

#include "hook/engine/consume_query.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/key_table.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/sim_desktop.h"
#include "platform/pm/messages.h"

using namespace quarvel;

namespace {

constexpr int kWindows = 60;

// A desktop as a user has it: terminals, editors, a browser and mail, some of them
// minimized, one active.
void FillDesktop(platform::SimDesktop& desktop) {
  const char* const programs[] = {"Terminal - user@host: ~/src/project", "Editor - notes",
                                  "Browser - Search results", "Mail - Inbox (12)",
                                  "Document viewer - manual.pdf", "File manager - Home"};
  for (int i = 0; i < kWindows; ++i) {
    desktop.Add({.title = std::string(programs[i % 6]) + " " + std::to_string(i),
                 .state = i % 7 == 3 ? pm::SWP_MINIMIZE : pm::SWP_RESTORE});
  }
  desktop.SetActive(100 + kWindows / 2);
}

// Every one of the 446 keys bound, each function and session slot many times over; half
// the session slots name a running program, half one that is not running.
void BindEverything(engine::DefinitionSet& defs) {
  const char* const running[] = {"terminal", "EDITOR", "browser", "Mail"};
  for (int i = 0; i < engine::kKeyCount; ++i) {
    defs.defs[static_cast<std::size_t>(i)] = static_cast<engine::BindingCode>(1 + i % 43);
  }
  for (int s = 0; s < engine::kSessionSlots; ++s) {
    const std::string name =
        s % 2 == 0 ? running[s / 2 % 4] : "Calendar " + std::to_string(s);
    name.copy(defs.sessname[static_cast<std::size_t>(s)].data(), engine::kNameBytes - 1);
  }
  const char* const ring[] = {"editor", "Terminal", "Spreadsheet", "mail"};
  for (int k = 0; k < 4; ++k) std::string(ring[k]).copy(defs.togname[k].data(), engine::kNameBytes - 1);
}

class CountingPoster final : public platform::WindowPoster {
 public:
  bool PostMsg(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) override { return true; }
};

// Runs `body` over the desktop and definitions above.
template <typename Body>
void OverRealisticDesktop(benchmark::State& state, Body body) {
  engine::ResetEngine();
  platform::SimDesktop desktop;
  FillDesktop(desktop);
  CountingPoster poster;
  engine::SetHookServices({&desktop, &poster, nullptr});
  BindEverything(engine::Engine().definitions);
  for (auto _ : state) {
    body();
    desktop.ClearActions();
  }
  engine::ResetEngine();
}

// The whole set, as the capture asks for it.
void BM_ConsumedKeys446(benchmark::State& state) {
  std::array<engine::KeyCode, engine::kKeyCount> codes{};
  OverRealisticDesktop(state, [&] {
    engine::QueryConsumedKeys(codes);
    benchmark::DoNotOptimize(codes);
  });
}

// Baseline: the keys that have a binding at all, without asking whether a press acts.
void BM_BoundKeys446(benchmark::State& state) {
  std::array<engine::KeyCode, engine::kKeyCount> codes{};
  OverRealisticDesktop(state, [&] {
    engine::QueryBoundKeys(codes);
    benchmark::DoNotOptimize(codes);
  });
}

// Baseline: one real press of a switch key over the same desktop (Ctrl+Shift+0 bound to
// slot 2, "browser", running).
void BM_OneSwitchPress(benchmark::State& state) {
  OverRealisticDesktop(state, [&] {
    engine::Engine().definitions.defs[engine::kShowMainKeyIndex] = engine::SessionBinding(2);
    pm::QMSG message{};
    message.msg = pm::WM_CHAR;
    message.mp1 = pm::MpFrom2Short(pm::KC_CTRL | pm::KC_SHIFT,
                                   static_cast<pm::USHORT>(0x0B << 8 | 1));
    benchmark::DoNotOptimize(HotKeyHook(0, &message, 1));
  });
}

}  // namespace

BENCHMARK(BM_ConsumedKeys446)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoundKeys446)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_OneSwitchPress)->Unit(benchmark::kMicrosecond);
