/*
 * Sounds an alarm by trying three ways in turn, moving on when one reports failure: a theme event
 * through libcanberra, a named XKB bell, then Qt's beep. AlarmSoundOf turns the style into one
 * record that serves the first two ways; the pitch and length matter to the bell alone. The
 * library context and the display's answer about XKB are each worked out once, on first use, and
 * kept, so a failure found then is not tried again.
 */
#include "platform/win/alarm.h"

#include <canberra.h>
#include <dlfcn.h>
#include <xcb/xcb.h>
// xkb.h names a member `explicit`, a C++ keyword.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <QApplication>
#include <QGuiApplication>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "platform/win/win_testing.h"

namespace quarvel::platform::win {

namespace {

// libcanberra, opened when the first alarm sounds rather than with the program: most runs
// never sound one, and a start need not wait for the library and its codecs to load.
struct Canberra {
  decltype(&ca_context_create) create = nullptr;
  decltype(&ca_context_change_props) changeProps = nullptr;
  decltype(&ca_context_open) open = nullptr;
  decltype(&ca_context_play) play = nullptr;
  decltype(&ca_context_destroy) destroy = nullptr;
  ca_context* context = nullptr;  // null when no sound system could be opened
};

// The pointer type is deduced from the field that receives it, so the cast follows the library
// header's own declaration.
template <typename Function>
bool Resolve(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const Canberra& Sounds() {
  static const Canberra sounds = [] {
    Canberra made;
    void* library = ::dlopen("libcanberra.so.0", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return made;
    if (!Resolve(library, "ca_context_create", made.create) ||
        !Resolve(library, "ca_context_change_props", made.changeProps) ||
        !Resolve(library, "ca_context_open", made.open) || !Resolve(library, "ca_context_play", made.play) ||
        !Resolve(library, "ca_context_destroy", made.destroy)) {
      return made;
    }
    ca_context* context = nullptr;
    if (made.create(&context) != CA_SUCCESS) return made;
    made.changeProps(context, CA_PROP_APPLICATION_NAME, "Quarvel", CA_PROP_APPLICATION_ID,
                     "org.quarvel.Quarvel", nullptr);
    if (made.open(context) != CA_SUCCESS) {
      // The context exists although it could not be opened, so it is destroyed before giving up.
      made.destroy(context);
      return made;
    }
    // Set last: a non-null context tells PlayThemeSound that the functions were found and the
    // context is open.
    made.context = context;
    return made;
  }();
  return sounds;
}

bool PlayThemeSound(const AlarmSound& sound) {
  const Canberra& sounds = Sounds();
  return sounds.context != nullptr &&
         sounds.play(sounds.context, 0, CA_PROP_EVENT_ID, sound.name, CA_PROP_CANBERRA_CACHE_CONTROL,
                     "permanent", nullptr) == CA_SUCCESS;
}

// Null without a Qt application, and also when Qt runs on another platform than X11, such as
// Wayland.
xcb_connection_t* XConnection() {
  auto* x11 =
      qGuiApp == nullptr ? nullptr : qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
  return x11 == nullptr ? nullptr : x11->connection();
}

// The XKB bell of the core keyboard, named, at the sound's pitch and length.
bool RingNamedBell(const AlarmSound& sound) {
  xcb_connection_t* c = XConnection();
  if (c == nullptr) return false;
  static std::once_flag xkbReady;
  static bool xkb = false;
  // XKB must be negotiated on a connection before its other requests are used; the reply also
  // tells whether the server supports the wanted version.
  std::call_once(xkbReady, [c] {
    xcb_xkb_use_extension_reply_t* reply = xcb_xkb_use_extension_reply(
        c, xcb_xkb_use_extension(c, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION), nullptr);
    xkb = reply != nullptr && reply->supported != 0;
    std::free(reply);
  });
  if (!xkb) return false;
  xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
      c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(sound.name)), sound.name),
      nullptr);
  // Without an atom the bell still rings, unnamed but with its own pitch and length.
  const xcb_atom_t name = atom == nullptr ? xcb_atom_t{XCB_ATOM_NONE} : atom->atom;
  std::free(atom);
  xcb_xkb_bell(c, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_BELL_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID,
               0 /* the keyboard's own volume */, 0, 0, static_cast<std::int16_t>(sound.pitchHz),
               static_cast<std::int16_t>(sound.durationMs), name, XCB_WINDOW_NONE);
  // xcb buffers requests, so without the flush the bell could wait for some later request.
  xcb_flush(c);
  return true;
}

}  // namespace

AlarmSound AlarmSoundOf(pm::ULONG style) {
  switch (style) {
    case pm::WA_NOTE: return {"dialog-information", 880, 60};
    case pm::WA_ERROR: return {"dialog-error", 220, 400};
    default: return {"dialog-warning", 440, 160};
  }
}

pm::BOOL WinAlarm(pm::HWND, pm::ULONG style) {
  if (testing::NoteAlarm(style)) return pm::kTrue;
  const AlarmSound sound = AlarmSoundOf(style);
  if (!PlayThemeSound(sound) && !RingNamedBell(sound)) QApplication::beep();
  return pm::kTrue;
}

}  // namespace quarvel::platform::win
