// The hook runs while the keyboard waits for its verdict: it must not allocate. This
// program counts every allocation made on the thread while the armed flag is set.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "hook/engine/consume_query.h"
#include "hook/engine/qvhook.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/key_message.h"

namespace {
thread_local bool armed = false;
std::atomic<long> allocations{0};
}  // namespace

// Replacements of the global allocation functions, over malloc and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  if (armed) allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace quarvel::testing {
namespace {

class HookAllocation : public EngineTest {};

TEST_F(HookAllocation, NoBindingAllocatesOnTheHookPath) {
  for (int i = 0; i < 40; ++i) desktop_.Add({.title = "Window " + std::to_string(i)});
  desktop_.Add({.title = "Desktop"});
  desktop_.SetActive(101);
  SetName(Defs().togname[0], "window 1");
  SetName(Defs().togname[1], "window 2");
  SetName(Defs().sessname[0], "Window 3");
  Defs().sessflag[1] = 1;
  HotSetHwnd(1, 2, 3);

  for (engine::BindingCode code = 0; code <= 44; ++code) {
    Defs().defs[339] = code;
    pm::QMSG down = KeyMessage(0x0B, DownFlags(0x06));
    pm::QMSG up = KeyMessage(0x0B, DownFlags(0x06) | pm::KC_KEYUP);
    pm::QMSG unknown = KeyMessage(0x7F, DownFlags(0));
    allocations = 0;
    armed = true;
    HotKeyHook(2, &down, 1);
    HotKeyHook(2, &up, 1);
    HotKeyHook(2, &unknown, 1);
    armed = false;
    EXPECT_EQ(allocations.load(), 0) << "binding code " << code;
    desktop_.ClearActions();
    poster_.posts.clear();
  }
}

// The whole consumed-key set, every key bound, over more windows than a switch-list block
// holds: once the engine's list buffer has grown to the list, neither the query nor a
// press allocates.
TEST_F(HookAllocation, NeitherTheConsumedKeyQueryNorAPressAllocatesOnceTheListBufferHasGrown) {
  for (int i = 0; i < 300; ++i) desktop_.Add({.title = "Window " + std::to_string(i)});
  desktop_.Add({.title = "Desktop"});
  desktop_.SetActive(150);
  SetName(Defs().togname[0], "window 1");
  SetName(Defs().togname[1], "window 299");
  for (int s = 0; s < engine::kSessionSlots; ++s) SetName(Defs().sessname[s], "Window " + std::to_string(s * 9));
  for (int i = 0; i < engine::kKeyCount; ++i) {
    Defs().defs[static_cast<std::size_t>(i)] = static_cast<engine::BindingCode>(1 + i % 43);
  }
  Defs().defs[339] = engine::kFirstSessionBinding + 31;  // "Window 279"
  std::array<engine::KeyCode, engine::kKeyCount> codes{};
  engine::QueryConsumedKeys(codes);  // grows the list buffer

  allocations = 0;
  armed = true;
  engine::QueryConsumedKeys(codes);
  pm::QMSG down = KeyMessage(0x0B, DownFlags(0x06));
  HotKeyHook(2, &down, 1);
  armed = false;
  EXPECT_EQ(allocations.load(), 0);
  EXPECT_EQ(desktop_.Actions().back().hwnd, 100u + 279) << "the press switched";
}

}  // namespace
}  // namespace quarvel::testing
