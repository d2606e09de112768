// Counts the X round trips and requests of one SwitchSession over the windows on the
// display, as the hook runs it for a key bound to a session slot, from the desktop
// connection's request sequence numbers.
//
//   qv_switch_roundtrips NAME [PRESSES]
// Prints one line per loopflag setting: windows listed, the round trips and requests of the
// first switch (nothing cached yet) and of the later ones. Each setting starts cold.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hook/engine/engine_state.h"
#include "hook/engine/key_table.h"
#include "hook/engine/qvhook.h"
#include "platform/desktop/x11/x11_desktop.h"
#include "platform/pm/messages.h"

using namespace quarvel;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv_switch_roundtrips NAME [PRESSES]\n");
    return 2;
  }
  const int presses = argc > 2 ? std::atoi(argv[2]) : 20;
  std::string error;
  auto desktop = platform::X11Desktop::Open(nullptr, &error);
  if (desktop == nullptr) {
    std::fprintf(stderr, "qv_switch_roundtrips: %s\n", error.c_str());
    return 1;
  }
  engine::SetHookServices({desktop.get(), nullptr, nullptr});
  const std::uint8_t scanA = 0x1E;
  const int index = engine::KeyIndexOf(engine::MakeKeyCode(scanA, engine::kModCtrl | engine::kModShift));
  pm::QMSG message{};
  message.msg = pm::WM_CHAR;
  message.mp1 = pm::MpFrom2Short(pm::KC_CTRL | pm::KC_SHIFT, static_cast<pm::USHORT>(scanA << 8 | 1));

  for (std::uint32_t loop : {0u, 1u}) {
    auto fresh = platform::X11Desktop::Open(nullptr, &error);  // a cold cache for each setting
    if (fresh == nullptr) return 1;
    desktop = std::move(fresh);
    engine::SetHookServices({desktop.get(), nullptr, nullptr});
    {
      engine::EngineLockGuard guard(engine::EngineLock());
      engine::DefinitionSet& set = engine::Engine().definitions;
      set.defs[static_cast<std::size_t>(index)] = engine::SessionBinding(0);
      std::memset(set.sessname[0].data(), 0, engine::kNameBytes);
      std::strncpy(set.sessname[0].data(), argv[1], engine::kNameBytes - 1);
      set.loopflag = loop;
    }
    std::uint64_t roundTrips = 0;
    std::uint64_t requests = 0;
    std::uint64_t firstTrips = 0;
    std::uint64_t firstRequests = 0;
    int switched = 0;
    for (int i = 0; i < presses; ++i) {
      desktop->BeginKeyPress(0);
      const std::uint64_t tripsBefore = desktop->RoundTrips();
      const unsigned int before = desktop->LastSequence();
      switched += static_cast<int>(HotKeyHook(1, &message, 1));
      const std::uint64_t trips = desktop->RoundTrips() - tripsBefore;
      // Each round trip and each LastSequence itself sent one NoOperation: leave them out.
      const std::uint64_t sent = desktop->LastSequence() - before - 1 - trips;
      if (i == 0) {
        firstTrips = trips;  // the first switch learns every window: the cold case
        firstRequests = sent;
      } else {
        requests += sent;
        roundTrips += trips;
      }
    }
    const pm::ULONG listed = desktop->QuerySwitchList(nullptr, 0);
    const double later = presses > 1 ? presses - 1 : 1;
    std::printf("loopflag=%u windows=%u switched=%d/%d first switch: %llu round trips, %llu "
                "requests; later switches: %.2f round trips, %.1f requests each\n",
                loop, listed, switched, presses, static_cast<unsigned long long>(firstTrips),
                static_cast<unsigned long long>(firstRequests),
                static_cast<double>(roundTrips) / later, static_cast<double>(requests) / later);
  }
  engine::SetHookServices({});
  return 0;
}
