// Presses physical keys on a Wayland compositor for the Python tests, through one virtual
// keyboard that carries the keymap of a layout: `qv_vkbd <layout> <variant>`, then one
// command per line on standard input, each answered "ok" on standard output once the
// compositor has handled it:
//   tap <group> <evdev key> [<evdev modifier>...]
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/virtual_keyboard.h"

int main(int argc, char** argv) {
  quarvel::testing::KeymapNames names;
  if (argc > 1) names.layout = argv[1];
  if (argc > 2) names.variant = argv[2];
  std::string error;
  auto keyboard = quarvel::testing::VirtualKeyboard::Connect(nullptr, names, &error);
  if (keyboard == nullptr) {
    std::fprintf(stderr, "qv_vkbd: %s\n", error.c_str());
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string command;
    std::uint32_t group = 0;
    std::uint32_t key = 0;
    if (!(words >> command >> group >> key) || command != "tap") {
      std::printf("error\n");
      std::fflush(stdout);
      continue;
    }
    std::vector<std::uint32_t> modifiers;
    for (std::uint32_t modifier = 0; words >> modifier;) modifiers.push_back(modifier);
    keyboard->Tap(key, modifiers, group);
    std::printf("ok\n");
    std::fflush(stdout);
  }
  return 0;
}
