/*
 * Carries chord changes to the Shell client as grabs and releases, and the client's callbacks back
 * as BinderEvents. Bind records a grab in two maps: by key index, which Unbind and PlanSwitches
 * read, and by action, from which OnActivated finds the pressed key. Both maps change together
 * under mutex_, which also guards events_ and is let go before any grab, release or target
 * request.
 */
#include "platform/input/gnome/gnome_binder.h"

#include <utility>
#include <vector>

#include "platform/input/gnome/accelerator.h"

namespace quarvel::platform::input {

namespace {

// Differs from 0 as well, so even a plan that wants no target is sent again after a failure.
constexpr std::uint32_t kUnknownTarget = 0xFFFFFFFF;

}  // namespace

std::string HolderText(const gnome::Holder& holder) {
  switch (holder.kind) {
    case gnome::HolderKind::Setting:
      return holder.name.empty() ? "a GNOME shortcut" : "the GNOME shortcut '" + holder.name + "'";
    case gnome::HolderKind::Grab: return "another program's shortcut in GNOME Shell";
    case gnome::HolderKind::Quarvel: return "another copy of Quarvel";
    case gnome::HolderKind::None:
    case gnome::HolderKind::Invalid: return "";
  }
  return "";
}

GnomeBinder::GnomeBinder(std::shared_ptr<gnome::ShellClient> client) : client_(std::move(client)) {}

GnomeBinder::~GnomeBinder() { Stop(); }

bool GnomeBinder::Start(BinderEvents& events, std::string* error) {
  if (!client_->Present()) {
    if (error != nullptr) {
      *error = "Quarvel's GNOME Shell extension does not run in this session";
    }
    return false;
  }
  {
    // Set before Subscribe, so that a callback arriving at once finds its receiver.
    const std::lock_guard lock(mutex_);
    events_ = &events;
  }
  gnome::ShellClient::Listener listener;
  listener.activated = [this](std::uint32_t action) { OnActivated(action); };
  listener.presence = [this](bool present) { OnPresence(present); };
  listener.busGone = [this] {
    const std::lock_guard lock(mutex_);
    if (events_ != nullptr) events_->Gone();
  };
  subscription_ = client_->Subscribe(std::move(listener));
  return true;
}

void GnomeBinder::Stop() {
  // Done before mutex_ is taken, since the callbacks lock it too. The id is zeroed after, so the
  // destructor may follow an explicit Stop.
  if (subscription_ != 0) client_->Unsubscribe(subscription_);
  subscription_ = 0;
  const std::lock_guard lock(mutex_);
  events_ = nullptr;
}

std::string GnomeBinder::TakenBy(const CaptureKey& key) {
  const std::string accelerator = GnomeAccelerator(key.code);
  if (accelerator.empty()) return "";
  {
    const std::lock_guard lock(mutex_);
    if (grabOfKey_.contains(key.index)) return "";  // held by Quarvel itself
  }
  // An unanswered query reads like a free chord: both give empty text.
  const std::optional<gnome::Holder> holder = client_->HolderOf(accelerator);
  return holder ? HolderText(*holder) : "";
}

void GnomeBinder::Apply(std::span<const ChordChange> changes, std::span<ChangeResult> results) {
  // Presence is asked for each change, so an extension that goes midway defers only the remaining
  // ones.
  for (std::size_t i = 0; i < changes.size() && i < results.size(); ++i) {
    // While the extension is away (switched off, the screen locked) nothing can change;
    // when it is back, Lost() has everything bound anew.
    if (!client_->Present()) {
      results[i] = ChangeResult::Deferred;
      continue;
    }
    results[i] = changes[i].bind ? Bind(changes[i].key) : Unbind(changes[i].key);
  }
}

ChangeResult GnomeBinder::Bind(const CaptureKey& key) {
  const std::string accelerator = GnomeAccelerator(key.code);
  if (accelerator.empty()) return ChangeResult::Unnamed;
  {
    const std::lock_guard lock(mutex_);
    // A second grab would overwrite the recorded action, and the first could no longer be
    // released.
    if (grabOfKey_.contains(key.index)) return ChangeResult::Done;
  }
  const std::optional<gnome::GrabResult> grab = client_->Grab(accelerator);
  if (!grab) return ChangeResult::Failed;
  // Action 0 means no grab was made; the holder then tells a refused accelerator from an occupied
  // one.
  if (grab->action == 0) {
    return grab->holder.kind == gnome::HolderKind::Invalid ? ChangeResult::Unnamed
                                                           : ChangeResult::Taken;
  }
  const std::lock_guard lock(mutex_);
  // Starts without a target, so the next PlanSwitches sends any other.
  grabOfKey_[key.index] = Grab{grab->action, 0};
  keyOfAction_[grab->action] = key.index;
  return ChangeResult::Done;
}

ChangeResult GnomeBinder::Unbind(const CaptureKey& key) {
  std::uint32_t action = 0;
  {
    const std::lock_guard lock(mutex_);
    const auto held = grabOfKey_.find(key.index);
    if (held == grabOfKey_.end()) return ChangeResult::Done;
    action = held->second.action;
  }
  // False from the extension means the grab is no longer there (the extension restarted
  // meanwhile): not held either way.
  if (!client_->Ungrab(action)) return ChangeResult::Failed;
  // Only an unanswered release keeps the record, so that Unbind can be tried again.
  const std::lock_guard lock(mutex_);
  grabOfKey_.erase(key.index);
  keyOfAction_.erase(action);
  return ChangeResult::Done;
}

void GnomeBinder::PlanSwitches(std::span<const std::uint32_t> targets) {
  std::vector<std::pair<int, Grab>> changes;  // key index, grab with its new target
  {
    const std::lock_guard lock(mutex_);
    for (const auto& [index, grab] : grabOfKey_) {
      const auto slot = static_cast<std::size_t>(index);
      // Targets are indexed by key: with {0, 7}, key 1 wants window 7, and key 2, past the end,
      // wants none.
      const std::uint32_t wanted = slot < targets.size() ? targets[slot] : 0;
      if (wanted != grab.target) changes.push_back({index, Grab{grab.action, wanted}});
    }
  }
  for (const auto& [index, change] : changes) {
    // Unanswered, the target is unknown: a value no window has, so the next plan sends it.
    const bool set = client_->SetTarget(change.action, change.target).value_or(false);
    const std::lock_guard lock(mutex_);
    const auto held = grabOfKey_.find(index);
    // The grab may have been dropped or remade during the unlocked call; a new action must not
    // inherit this result.
    if (held != grabOfKey_.end() && held->second.action == change.action) {
      held->second.target = set ? change.target : kUnknownTarget;
    }
  }
}

void GnomeBinder::OnActivated(std::uint32_t action) {
  const std::lock_guard lock(mutex_);
  const auto key = keyOfAction_.find(action);
  // Runs with mutex_ held, so Pressed must not call back into a method that locks it.
  if (key != keyOfAction_.end() && events_ != nullptr) events_->Pressed(key->second);
}

void GnomeBinder::OnPresence(bool present) {
  const std::lock_guard lock(mutex_);
  // Whichever way: the Shell dropped the grabs of the extension that went.
  grabOfKey_.clear();
  keyOfAction_.clear();
  if (present && events_ != nullptr) events_->Lost();
}

}  // namespace quarvel::platform::input
