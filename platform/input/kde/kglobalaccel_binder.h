// The binder of KDE Plasma: Quarvel's chords as KGlobalAccel shortcuts, over Qt D-Bus.
//
// Quarvel is one KGlobalAccel component ("quarvel", shown as "Quarvel") with one action
// per key index. Binding a chord sets the action's shortcut present (KWin then consumes
// the chord's press and reports it); unbinding sets it inactive (the press reaches the
// focused window again). A chord another component holds, the user's own KDE shortcut
// among them, is Taken and left alone. Stop unregisters every action, so that nothing of
// Quarvel's holds a key after it ends, in this session or a later one; actions a killed
// copy left behind are unregistered at the next start.
//
// Chords are the keys' physical positions: each is named through KWin's own keymap and
// layout (kde_chords.h), and named again when the layout or the keyboard configuration
// changes, after which the capture is told Lost() and binds anew.
//
// Threads: the D-Bus signals (presses, layout changes, KWin's end) are read on a thread
// of the binder's own; the hosting program must have made a QCoreApplication first.
#pragma once

#include <memory>
#include <string>

#include "platform/input/binding_sync/binder.h"

namespace quarvel::platform::input {

class KGlobalAccelBinder final : public Binder {
 public:
  KGlobalAccelBinder();
  ~KGlobalAccelBinder() override;  // stops, when Stop was not called

  std::string DesktopName() const override { return "KDE Plasma"; }
  bool Start(BinderEvents& events, std::string* error) override;
  std::string TakenBy(const CaptureKey& key) override;
  void Apply(std::span<const ChordChange> changes, std::span<ChangeResult> results) override;
  void Stop() override;

  // The key's chord as KDE shows it ("Ctrl+Alt+Y"), empty when it has none; after Start.
  std::string ChordName(const CaptureKey& key) const;

  class Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quarvel::platform::input
