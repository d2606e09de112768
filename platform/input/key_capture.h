// System-wide key capture, whatever the desktop: the one surface the hosting program
// (quarvel and the test hosts) sees. Two ways stand behind it:
//
// - grabs with replay (X11, platform/input/input_hook.h): passive grabs in sync mode; each
//   press is decided when it happens, and replayed to the focused window when the engine
//   does not consume it;
// - binding sync (sway, KDE Plasma, GNOME; platform/input/binding_sync/): the desktop
//   consumes every press of a chord it has bound and replays nothing, so the capture binds
//   exactly the chords whose press the engine would consume now, and unbinds the rest.
//
// A capture is made running; destroying it releases every grab or binding it holds, and
// once the destructor has returned nothing more reaches the hook.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/pm/records.h"

namespace quarvel::platform::input {

inline constexpr int kBindableKeys = 446;

// The key code (scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04) of each key index in a
// set, 0 for the key indexes not in it.
using BoundKeys = std::array<std::uint16_t, kBindableKeys>;

// The user-facing name of a key index ("Ctrl+Shift+A"), or "" when none is known.
using KeyNameLookup = std::function<std::string(int keyIndex)>;

// The engine's entry for a key event (HotKeyHook): kTrue consumes it.
using KeyHookFunction = pm::BOOL (*)(pm::HAB hab, pm::QMSG* message, pm::ULONG removing);

// Told the verdict of a key event as soon as the engine has decided it, before the engine
// acts on it: an X11 sync grab can thaw the keyboard first. Runs under the engine lock,
// so it must not wait.
using KeyVerdictFunction = void (*)(void* context, pm::BOOL consumed);

// The engine's entry that decides a key event, calls `verdict` exactly once, and only then
// carries the press out (HotKeyHookVerdict); returns the same verdict.
using KeyDecideFunction = pm::BOOL (*)(pm::HAB hab, pm::QMSG* message, pm::ULONG removing,
                                       KeyVerdictFunction verdict, void* context);

class KeyCapture {
 public:
  virtual ~KeyCapture() = default;

  // Brings the capture up to date with the engine now, and returns once the desktop holds
  // what it should.
  virtual void Resync() = 0;

  // Something that can change a decision changed in the engine (the definitions, a cycle
  // or ring position): the capture looks again soon. Never waits, so it can be called on
  // any thread, also with the engine lock held.
  virtual void DefinitionsChanged() = 0;
};

}  // namespace quarvel::platform::input
