/*
 * Presses keys on a Wayland compositor through a virtual keyboard whose modifier state is kept on
 * this side. Connect() compiles the keymap, binds the seat and the keyboard manager as the
 * registry announces them, and uploads the keymap before a key can be sent. Tap() then alternates
 * Send(), which sends a key and updates the local xkb_state, with SendModifiers(), which reports
 * what that state holds. State owns the handles, also when Connect() stops halfway.
 */
#include "tests/support/virtual_keyboard.h"

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstring>
#include <vector>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace quarvel::testing {

struct VirtualKeyboard::State {
  wl_display* display = nullptr;
  wl_registry* registry = nullptr;
  wl_seat* seat = nullptr;
  zwp_virtual_keyboard_manager_v1* manager = nullptr;
  zwp_virtual_keyboard_v1* keyboard = nullptr;
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  xkb_state* state = nullptr;
  std::uint32_t time = 0;

  // Connect() can give up with some of these still null. The protocol objects have to go before
  // wl_display_disconnect, which frees the connection they use.
  ~State() {
    if (keyboard != nullptr) zwp_virtual_keyboard_v1_destroy(keyboard);
    if (manager != nullptr) zwp_virtual_keyboard_manager_v1_destroy(manager);
    if (seat != nullptr) wl_seat_destroy(seat);
    if (registry != nullptr) wl_registry_destroy(registry);
    if (display != nullptr) wl_display_disconnect(display);
    if (state != nullptr) xkb_state_unref(state);
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
};

namespace {

void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto* state = static_cast<VirtualKeyboard::State*>(data);
  if (std::strcmp(interface, wl_seat_interface.name) == 0 && state->seat == nullptr) {
    state->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
  } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
    state->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
        wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
  }
}

// libwayland aborts on an event whose listener entry is null, so this one needs a handler even
// with nothing to do.
void OnGlobalRemove(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

// The keymap text in a sealed memory file, as the protocol passes it.
int KeymapFile(const std::string& text) {
  const int fd = memfd_create("qv-keymap", MFD_CLOEXEC);
  if (fd < 0) return -1;
  // The terminating zero belongs to the file, and the size sent in Connect() counts it too. A
  // short write is a failure.
  if (write(fd, text.c_str(), text.size() + 1) != static_cast<ssize_t>(text.size() + 1)) {
    close(fd);
    return -1;
  }
  return fd;
}

}  // namespace

std::unique_ptr<VirtualKeyboard> VirtualKeyboard::Connect(const char* display,
                                                          const KeymapNames& names,
                                                          std::string* error) {
  auto state = std::make_unique<State>();
  state->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  const xkb_rule_names rules{"evdev", "pc105", names.layout.c_str(), names.variant.c_str(), ""};
  state->keymap = state->context == nullptr ? nullptr
                                            : xkb_keymap_new_from_names(state->context, &rules,
                                                                        XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (state->keymap == nullptr) {
    *error = "no keymap for layout " + names.layout;
    return nullptr;
  }
  state->state = xkb_state_new(state->keymap);
  state->display = wl_display_connect(display);
  if (state->display == nullptr) {
    *error = "no Wayland display";
    return nullptr;
  }
  state->registry = wl_display_get_registry(state->display);
  wl_registry_add_listener(state->registry, &kRegistryListener, state.get());
  // OnGlobal runs inside this roundtrip, so a seat or manager still null afterwards was not among
  // the globals announced.
  wl_display_roundtrip(state->display);
  if (state->seat == nullptr || state->manager == nullptr) {
    *error = "the compositor offers no virtual keyboard";
    return nullptr;
  }
  state->keyboard =
      zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(state->manager, state->seat);
  // The text comes from the keymap behind the local xkb_state, so the modifier bits sent later
  // mean the same to the compositor.
  char* text = xkb_keymap_get_as_string(state->keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
  const std::string keymap = text != nullptr ? text : "";
  std::free(text);
  const int fd = KeymapFile(keymap);
  if (fd < 0) {
    *error = "cannot pass the keymap";
    return nullptr;
  }
  zwp_virtual_keyboard_v1_keymap(state->keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, fd,
                                 static_cast<std::uint32_t>(keymap.size() + 1));
  // libwayland duplicates the descriptor when it queues the request, so this one can be closed
  // before the roundtrip.
  close(fd);
  wl_display_roundtrip(state->display);
  return std::unique_ptr<VirtualKeyboard>(new VirtualKeyboard(std::move(state)));
}

VirtualKeyboard::VirtualKeyboard(std::unique_ptr<State> state) : state_(std::move(state)) {}
// Defined here because unique_ptr needs the complete State to delete it, and the header only
// declares it.
VirtualKeyboard::~VirtualKeyboard() = default;

// XKB key codes are evdev codes plus 8: J goes out as 36 but enters xkb_state as 44. The time is a
// made-up clock that moves 10 ms with each event.
void VirtualKeyboard::Send(std::uint32_t key, bool pressed) {
  state_->time += 10;
  zwp_virtual_keyboard_v1_key(state_->keyboard, state_->time, key,
                              pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                      : WL_KEYBOARD_KEY_STATE_RELEASED);
  // The client keeps the keyboard's state: the compositor takes its modifiers as sent.
  xkb_state_update_key(state_->state, key + 8, pressed ? XKB_KEY_DOWN : XKB_KEY_UP);
}

// The group goes out as given and is not kept in the local state. With left Ctrl down in a us
// keymap the depressed mask is 4; with left Shift as well it is 5.
void VirtualKeyboard::SendModifiers(std::uint32_t group) {
  zwp_virtual_keyboard_v1_modifiers(
      state_->keyboard, xkb_state_serialize_mods(state_->state, XKB_STATE_MODS_DEPRESSED),
      xkb_state_serialize_mods(state_->state, XKB_STATE_MODS_LATCHED),
      xkb_state_serialize_mods(state_->state, XKB_STATE_MODS_LOCKED), group);
}

void VirtualKeyboard::Tap(std::uint32_t key, std::span<const std::uint32_t> modifiers,
                          std::uint32_t group) {
  // Puts the group in force before the first key goes down, also when there are no modifiers.
  SendModifiers(group);
  for (const std::uint32_t modifier : modifiers) {
    Send(modifier, true);
    SendModifiers(group);
  }
  // On a new keyboard, Tap(36, {29}) sends 29 down, 36 down, 36 up and 29 up at times 10, 20, 30
  // and 40, with the modifiers after each.
  Send(key, true);
  SendModifiers(group);
  Send(key, false);
  SendModifiers(group);
  for (auto modifier = modifiers.rbegin(); modifier != modifiers.rend(); ++modifier) {
    Send(*modifier, false);
    SendModifiers(group);
  }
  wl_display_roundtrip(state_->display);
}

}  // namespace quarvel::testing
