// Cost of the hook per message, and of a switch over a full switch list, each next to a
// baseline measured in the same run (see bench/run-hook-bench for the ratios).
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "hook/engine/engine_state.h"
#include "hook/engine/key_table.h"
#include "hook/engine/qvhook.h"
#include "hook/engine/switch_session.h"
#include "platform/desktop/sim_desktop.h"
#include "platform/pm/messages.h"

using namespace quarvel;

namespace {

class CountingPoster final : public platform::WindowPoster {
 public:
  bool PostMsg(pm::HWND, pm::ULONG, pm::MPARAM, pm::MPARAM) override {
    ++posts;
    return true;
  }
  long posts = 0;
};

pm::QMSG KeyDown(std::uint8_t scanCode, pm::USHORT flags) {
  pm::QMSG message{};
  message.msg = pm::WM_CHAR;
  message.mp1 = pm::MpFrom2Short(flags, static_cast<pm::USHORT>((scanCode << 8) | 1));
  return message;
}

void RunHook(benchmark::State& state, pm::QMSG message) {
  engine::ResetEngine();
  CountingPoster poster;
  engine::SetHookServices({nullptr, &poster, nullptr});
  for (auto _ : state) {
    pm::QMSG copy = message;
    benchmark::DoNotOptimize(HotKeyHook(0, &copy, 1));
  }
  engine::ResetEngine();
}

void BM_HookOtherMessage(benchmark::State& state) {
  pm::QMSG mouse = KeyDown(0x0B, pm::KC_CTRL | pm::KC_SHIFT);
  mouse.msg = 0x0071;
  RunHook(state, mouse);
}

// Shift+Delete is the last plain Shift entry a search from index 0 meets late.
void BM_HookUnboundKeyDown(benchmark::State& state) {
  RunHook(state, KeyDown(0x2C, pm::KC_CTRL | pm::KC_SHIFT));  // index 423, unbound
}

void BM_HookUnknownKeyDown(benchmark::State& state) {
  RunHook(state, KeyDown(0x7E, 0));  // no such key: a search would look at all 446
}

void BM_HookBoundShowKey(benchmark::State& state) {
  RunHook(state, KeyDown(0x0B, pm::KC_CTRL | pm::KC_SHIFT));  // index 339, HOTVIEW
}

// What the lookup would cost as a search of the table from index 0, for comparison.
void BM_TableSearchUnknownKey(benchmark::State& state) {
  engine::KeyCode code = 0x7E00;
  for (auto _ : state) {
    benchmark::DoNotOptimize(code);
    int found = -1;
    for (int i = 0; i < engine::kKeyCount; ++i) {
      if (engine::KeyTable[static_cast<std::size_t>(i)] == code) {
        found = i;
        break;
      }
    }
    benchmark::DoNotOptimize(found);
  }
}

void FillDesktop(platform::SimDesktop& desktop) {
  for (int i = 0; i < 256; ++i) {
    desktop.Add({.title = "Program window number " + std::to_string(i) + " - document"});
  }
}

// A switch to the last of 256 windows: every title is upper-cased and searched.
void BM_SwitchSession256(benchmark::State& state) {
  engine::ResetEngine();
  platform::SimDesktop desktop;
  FillDesktop(desktop);
  engine::SetHookServices({&desktop, nullptr, nullptr});
  engine::Engine().definitions.loopflag = 0;
  char name[engine::kNameBytes] = "NUMBER 255 -";
  for (auto _ : state) {
    benchmark::DoNotOptimize(engine::SwitchSession(name, 0, 0, 0, 0));
    desktop.ClearActions();
  }
  engine::ResetEngine();
}

// The same 256 windows' switch list, as the baselines copy from it.
const pm::SWBLOCK& ListOf256() {
  static const pm::SWBLOCK list = [] {
    platform::SimDesktop desktop;
    FillDesktop(desktop);
    pm::SWBLOCK block{};
    desktop.QuerySwitchList(&block, sizeof block);
    return block;
  }();
  return list;
}

// Baseline: only copying the 256 title fields of the same list, 64 bytes each.
void BM_CopyTitles256(benchmark::State& state) {
  const pm::SWBLOCK& source = ListOf256();
  static char titles[256][pm::kSwitchTitleBytes];
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) {
      std::memcpy(titles[i], source.aswentry[i].swctl.szSwtitle, pm::kSwitchTitleBytes);
    }
    benchmark::DoNotOptimize(titles);
    benchmark::ClobberMemory();
  }
}

// Baseline: copying the same 256 titles as C strings, the way titles are copied into
// name fields.
void BM_CopyTitleStrings256(benchmark::State& state) {
  const pm::SWBLOCK& source = ListOf256();
  static char titles[256][engine::kNameBytes];
  for (auto _ : state) {
    for (int i = 0; i < 256; ++i) std::strcpy(titles[i], source.aswentry[i].swctl.szSwtitle);
    benchmark::DoNotOptimize(titles);
    benchmark::ClobberMemory();
  }
}

}  // namespace

BENCHMARK(BM_HookOtherMessage);
BENCHMARK(BM_HookUnboundKeyDown);
BENCHMARK(BM_HookUnknownKeyDown);
BENCHMARK(BM_HookBoundShowKey);
BENCHMARK(BM_TableSearchUnknownKey);
BENCHMARK(BM_SwitchSession256);
BENCHMARK(BM_CopyTitles256);
BENCHMARK(BM_CopyTitleStrings256);

BENCHMARK_MAIN();
