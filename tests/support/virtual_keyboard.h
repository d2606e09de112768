// A keyboard for tests on a Wayland compositor, over the virtual-keyboard protocol: it
// carries a real XKB keymap compiled from layout names (as a physical keyboard with that
// layout would) and presses keys by their Linux evdev codes, so a test presses physical
// keys whatever the layout. Modifiers are held by their evdev keys (the left Ctrl, Alt,
// Shift, or the right Ctrl), and the layout group is chosen as a locked group.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace quarvel::testing {

inline constexpr std::uint32_t kEvdevLeftCtrl = 29;
inline constexpr std::uint32_t kEvdevLeftShift = 42;
inline constexpr std::uint32_t kEvdevLeftAlt = 56;
inline constexpr std::uint32_t kEvdevRightCtrl = 97;

struct KeymapNames {
  std::string layout = "us";  // "de", "us,de"
  std::string variant;        // "dvorak", ","
};

class VirtualKeyboard {
 public:
  // Connects to `display` (null: $WAYLAND_DISPLAY) and uploads the keymap. Null, with
  // `error` set, when the compositor or the keymap is missing.
  static std::unique_ptr<VirtualKeyboard> Connect(const char* display, const KeymapNames& names,
                                                  std::string* error);
  ~VirtualKeyboard();

  // Holds `modifiers` (evdev codes, in order), taps `key`, lets them go in reverse, and
  // returns once the compositor has handled it all. `group`: the layout group in force.
  void Tap(std::uint32_t key, std::span<const std::uint32_t> modifiers = {},
           std::uint32_t group = 0);

  struct State;

 private:
  explicit VirtualKeyboard(std::unique_ptr<State> state);
  void Send(std::uint32_t key, bool pressed);
  void SendModifiers(std::uint32_t group);
  std::unique_ptr<State> state_;
};

}  // namespace quarvel::testing
