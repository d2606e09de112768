// The binder of binding sync on GNOME Shell: a key table combination is bound by grabbing
// its accelerator (accelerator.h) through Quarvel's Shell extension, and unbound by
// releasing that grab. The Shell consumes every press of a grabbed chord and tells the
// grab's owner alone; its release still reaches the focused window.
//
// A chord one of GNOME's keybindings or another program holds cannot be grabbed: Taken,
// and TakenBy names the holder. A grab can carry the window its press would switch to
// (PlanSwitches): the Shell then activates it on the press at once, as it does for its own
// shortcuts, and reports the press after; the engine's own switch finds the same window. When the extension goes (disabled, the screen locked) the
// Shell drops every grab; when it comes back, Lost() has them made anew. If Quarvel ends
// without releasing its grabs, even killed, the extension releases them once Quarvel's
// bus connection closes. While the extension is away every change is Deferred.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/desktop/gnome/shell_client.h"
#include "platform/input/binding_sync/binder.h"

namespace quarvel::platform::input {

class GnomeBinder final : public Binder {
 public:
  // `client`: the GNOME desktop's own (GnomeDesktop::Client()), so that presses come in
  // order with the window list.
  explicit GnomeBinder(std::shared_ptr<gnome::ShellClient> client);
  ~GnomeBinder() override;

  std::string DesktopName() const override { return "GNOME Shell"; }
  bool Start(BinderEvents& events, std::string* error) override;
  std::string TakenBy(const CaptureKey& key) override;
  void Apply(std::span<const ChordChange> changes, std::span<ChangeResult> results) override;
  void Stop() override;
  void PlanSwitches(std::span<const std::uint32_t> targets) override;

 private:
  struct Grab {
    std::uint32_t action = 0;
    std::uint32_t target = 0;  // the window the Shell activates on the press; 0: none
  };

  ChangeResult Bind(const CaptureKey& key);
  ChangeResult Unbind(const CaptureKey& key);
  void OnActivated(std::uint32_t action);
  void OnPresence(bool present);

  std::shared_ptr<gnome::ShellClient> client_;
  int subscription_ = 0;
  std::mutex mutex_;  // guards what follows: Apply and the client's thread both use it
  BinderEvents* events_ = nullptr;
  std::map<int, Grab> grabOfKey_;  // key index -> its grab
  std::map<std::uint32_t, int> keyOfAction_;
};

// The report text of a holder: "the GNOME shortcut 'Switch applications'"; empty for none.
std::string HolderText(const gnome::Holder& holder);

}  // namespace quarvel::platform::input
