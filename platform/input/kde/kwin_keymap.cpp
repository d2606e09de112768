/*
 * Fetches the compositor's keymap text as a small Wayland client that opens no window. Open only
 * connects and asks for the registry; the events are dispatched inside Read, whose round trips
 * lead from registry to seat to keyboard to keymap through the Listener callbacks. The mutex lets
 * different threads call Read in turn.
 */
#include "platform/input/kde/kwin_keymap.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstring>

namespace quarvel::platform::input {

namespace {

// An upper limit: the seat is bound at the lower of this and the version the compositor offers.
constexpr std::uint32_t kSeatVersion = 4;
// 16 MiB; a keymap announced as larger is not mapped.
constexpr std::uint32_t kMaxKeymapBytes = 16u << 20;

}  // namespace

struct KWinKeymap::Listener {
  static KWinKeymap& Of(void* data) { return *static_cast<KWinKeymap*>(data); }

  static void Global(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                     std::uint32_t version) {
    KWinKeymap& self = Of(data);
    // Takes the first seat and ignores others.
    if (std::strcmp(interface, wl_seat_interface.name) != 0 || self.seat_ != nullptr) return;
    self.seat_ = static_cast<wl_seat*>(
        wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, kSeatVersion)));
    // Static because libwayland keeps the pointer rather than a copy.
    static const wl_seat_listener kSeat = {Capabilities, Name};
    wl_seat_add_listener(self.seat_, &kSeat, data);
  }
  static void GlobalRemove(void*, wl_registry*, std::uint32_t) {}

  static void Capabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
    KWinKeymap& self = Of(data);
    // Capabilities can be sent again; the keyboard obtained first is kept.
    if ((capabilities & WL_SEAT_CAPABILITY_KEYBOARD) == 0 || self.keyboard_ != nullptr) return;
    self.keyboard_ = wl_seat_get_keyboard(seat);
    static const wl_keyboard_listener kKeyboard = {Keymap, Enter, Leave, Key, Modifiers, Repeat};
    wl_keyboard_add_listener(self.keyboard_, &kKeyboard, data);
  }
  static void Name(void*, wl_seat*, const char*) {}

  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd,
                     std::uint32_t size) {
    KWinKeymap& self = Of(data);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size <= kMaxKeymapBytes) {
      void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
      if (mapped != MAP_FAILED) {
        // The text ends with a NUL, which the keymap compiler does not want.
        const char* text = static_cast<const char*>(mapped);
        // strnlen stops at size, so a text without a NUL is not read past the mapping.
        self.text_.assign(text, strnlen(text, size));
        ++self.serial_;
        munmap(mapped, size);
      }
    }
    // The descriptor belongs to the receiver of the event, so it is closed for refused keymaps
    // too.
    close(fd);
  }
  // The empty handlers are needed, since libwayland aborts on an event whose listener entry is
  // null.
  static void Enter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
  static void Leave(void*, wl_keyboard*, std::uint32_t, wl_surface*) {}
  static void Key(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
  }
  static void Modifiers(void*, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t,
                        std::uint32_t, std::uint32_t) {}
  static void Repeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}
};

std::unique_ptr<KWinKeymap> KWinKeymap::Open() {
  // The constructor is private, which rules out make_unique.
  std::unique_ptr<KWinKeymap> keymap(new KWinKeymap());
  keymap->display_ = wl_display_connect(nullptr);
  if (keymap->display_ == nullptr) return nullptr;
  static const wl_registry_listener kRegistry = {Listener::Global, Listener::GlobalRemove};
  keymap->registry_ = wl_display_get_registry(keymap->display_);
  wl_registry_add_listener(keymap->registry_, &kRegistry, keymap.get());
  return keymap;
}

KWinKeymap::~KWinKeymap() {
  std::lock_guard<std::mutex> guard(mutex_);
  // Proxies go before the display they belong to; the null checks cover an Open that could not
  // connect.
  if (keyboard_ != nullptr) wl_keyboard_destroy(keyboard_);
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  if (display_ != nullptr) wl_display_disconnect(display_);
}

std::string KWinKeymap::Read(std::uint64_t* serial) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The seat, its capabilities, the keyboard's keymap: each takes a round trip the first time.
  for (int i = 0; i < 3; ++i) {
    // First call: trip one finds the seat, two the keyboard, three the keymap. Later calls stop
    // after the second. On a connection error the last text received is returned.
    if (wl_display_roundtrip(display_) < 0) break;
    if (keyboard_ != nullptr && serial_ > 0 && i > 0) break;
  }
  if (serial != nullptr) *serial = serial_;
  return text_;
}

}  // namespace quarvel::platform::input
