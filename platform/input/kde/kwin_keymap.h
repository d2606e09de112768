// The keymap KWin hands its clients (wl_keyboard's keymap event): the one it turns key
// presses into keysyms with, all its layouts included. KWin sends it again when its
// keyboard configuration changes; Read() takes what has arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_keyboard;

namespace quarvel::platform::input {

class KWinKeymap {
 public:
  // Connects to $WAYLAND_DISPLAY. Null when there is no compositor.
  static std::unique_ptr<KWinKeymap> Open();
  ~KWinKeymap();

  KWinKeymap(const KWinKeymap&) = delete;
  KWinKeymap& operator=(const KWinKeymap&) = delete;

  // One round trip, then the latest keymap text; empty when the compositor gave none
  // (a seat without a keyboard). `serial` grows with every keymap received.
  std::string Read(std::uint64_t* serial);

  struct Listener;

 private:
  KWinKeymap() = default;

  std::mutex mutex_;
  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  wl_keyboard* keyboard_ = nullptr;
  std::string text_;
  std::uint64_t serial_ = 0;
};

}  // namespace quarvel::platform::input
