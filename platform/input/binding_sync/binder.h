// What the binding-sync capture needs from one desktop: a binder names a key table
// combination as the desktop's chord, by physical key, and binds or unbinds that chord.
// Everything else (which keys to bind, the difference to what is held, the record of
// each change's result, the user's own chords, the release at the end) is the capture's,
// the same on every desktop.
//
// Threads: the capture calls Start, TakenBy, Apply and Stop from its own thread, one call
// at a time. The binder delivers BinderEvents from whichever thread it reads the desktop
// on; the capture only queues them, so an event handler never waits for a call to return.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace quarvel::platform::input {

// One key table combination.
struct CaptureKey {
  int index = -1;          // 0 to 445
  std::uint16_t code = 0;  // scan code << 8 | Alt 0x01, Ctrl 0x02, Shift 0x04
};

struct ChordChange {
  CaptureKey key;
  bool bind = false;  // true: bind the chord for Quarvel; false: unbind Quarvel's chord
};

// The outcome of one change. Whatever else happens, the binder's answer says what the
// desktop holds afterwards: Done means it holds (bind) or no longer holds (unbind)
// Quarvel's chord; every other outcome means it holds the same as before the change.
enum class ChangeResult {
  Done,
  Taken,     // bind only: another owner holds the chord (the user's configuration, another program)
  Unnamed,   // the key has no chord on this desktop (the keymap lacks it)
  Deferred,  // the desktop takes no binding change now (sway outside its default mode);
             // Ready() comes when it does again
  Failed,    // refused, or no answer: try again later
};

class BinderEvents {
 public:
  virtual ~BinderEvents() = default;
  // One of Quarvel's chords was pressed (not repeats: one call per press).
  virtual void Pressed(int keyIndex) = 0;
  // The desktop dropped Quarvel's chords and may have changed its own (a configuration
  // reload): the capture asks TakenBy again and binds everything anew.
  virtual void Lost() = 0;
  // A Deferred condition is over: changes can be applied again.
  virtual void Ready() = 0;
  // The desktop went away; nothing more comes.
  virtual void Gone() = 0;
};

class Binder {
 public:
  virtual ~Binder() = default;

  // For messages: "sway", "KDE Plasma", "GNOME Shell".
  virtual std::string DesktopName() const = 0;

  // Connects and starts delivering events to `events`, which outlives the binder's Stop.
  // False, with `error` set, when the desktop cannot be reached.
  virtual bool Start(BinderEvents& events, std::string* error) = 0;

  // Who else holds the key's chord now, for the report ("sway's own configuration", "the
  // KDE shortcut 'Walk Through Windows'"); empty when it is free. Read again after Lost().
  virtual std::string TakenBy(const CaptureKey& key) = 0;

  // Applies the changes in order; results[i] is the outcome of changes[i] alone (both
  // spans have the same size). A desktop that takes several changes in one request may do
  // so, as long as each change gets its own result.
  virtual void Apply(std::span<const ChordChange> changes, std::span<ChangeResult> results) = 0;

  // Stops the events; once it returns, none is delivered. Unbinds nothing: the capture
  // applies the release of everything it holds before it calls Stop.
  virtual void Stop() = 0;

  // For a desktop that can carry a switch out the moment its chord is pressed, before the
  // press reaches Quarvel (GNOME Shell, in the Shell itself): targets[i] is the window
  // (switch handle) a press of key index i would switch to now, 0 when it would do
  // anything else. Called after each rebinding; the press is still reported and decided
  // as ever. Other desktops ignore it.
  virtual void PlanSwitches(std::span<const std::uint32_t> targets) { (void)targets; }
};

}  // namespace quarvel::platform::input
