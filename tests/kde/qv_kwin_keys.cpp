// Presses keys on KWin through its fake-input protocol, as a test's keyboard. The keys go
// through KWin's shortcut handling like those of a real keyboard.
//
// One command per line on standard input, one answer per line ("ok", after a round trip,
// so that KWin has taken every key before the answer):
//   chord CODE...     presses the evdev key codes in order, then releases them in reverse
//   down CODE / up CODE
//   sync
// KWin offers the protocol to a client only with KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 or
// an installed desktop file that names it.
#include <wayland-client.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void OnGlobal(void*, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
    fakeInput = static_cast<org_kde_kwin_fake_input*>(
        wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
  }
}

void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

constexpr std::uint32_t kPressed = 1;
constexpr std::uint32_t kReleased = 0;

}  // namespace

int main() {
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "qv_kwin_keys: no Wayland display\n");
    return 1;
  }
  wl_registry* registry = wl_display_get_registry(display);
  wl_registry_add_listener(registry, &kRegistryListener, nullptr);
  wl_display_roundtrip(display);
  if (fakeInput == nullptr) {
    std::fprintf(stderr, "qv_kwin_keys: the compositor offers no org_kde_kwin_fake_input v4\n");
    return 1;
  }
  org_kde_kwin_fake_input_authenticate(fakeInput, "Quarvel tests", "presses the test's keys");

  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    words >> command;
    std::vector<std::uint32_t> codes;
    for (std::uint32_t code = 0; words >> code;) codes.push_back(code);
    if (command == "chord") {
      for (std::uint32_t code : codes)
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code, kPressed);
      for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, *code, kReleased);
      }
    } else if (command == "down" || command == "up") {
      for (std::uint32_t code : codes) {
        org_kde_kwin_fake_input_keyboard_key(fakeInput, code,
                                             command == "down" ? kPressed : kReleased);
      }
    } else if (command != "sync") {
      std::printf("unknown\n");
      std::fflush(stdout);
      continue;
    }
    if (wl_display_roundtrip(display) < 0) {
      std::fprintf(stderr, "qv_kwin_keys: the compositor went away\n");
      return 1;
    }
    std::printf("ok\n");
    std::fflush(stdout);
  }
  wl_display_disconnect(display);
  return 0;
}
