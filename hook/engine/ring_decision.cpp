#include "hook/engine/ring_decision.h"

#include <cstring>

#include "hook/engine/names.h"
#include "hook/engine/switch_decision.h"
#include "platform/pm/messages.h"

namespace quarvel::engine {

namespace {

constexpr int kLastRingEntry = kToggleSlots - 1;

// The ring's names as one operation reads them. The operation trims and upper-cases them
// in place as it goes, and an entry's later reads see what the earlier ones did; here the
// stored names stay untouched and `effects` records what carrying out will do to them.
class RingNames {
 public:
  RingNames(const DefinitionSet& defs, NameEffects& effects) : defs_(defs), effects_(effects) {}

  void Trim(int k) { effects_.ringTrimmed |= Bit(k); }
  bool Empty(int k) const { return Length(k) == 0; }
  // The entry as a search compares it; the search upper-cases the stored name in place.
  FoldedName Folded(int k) {
    effects_.ringUpper |= Bit(k);
    return FoldedName(Text(k), Length(k));
  }
  void Upper(int k) { effects_.ringUpper |= Bit(k); }

 private:
  static std::uint32_t Bit(int k) { return std::uint32_t{1} << k; }
  const char* Text(int k) const { return defs_.togname[static_cast<std::size_t>(k)].data(); }
  std::size_t Length(int k) const {
    return (effects_.ringTrimmed & Bit(k)) != 0 ? TrimmedLength(Text(k), kNameBytes)
                                                 : strnlen(Text(k), kNameBytes);
  }

  const DefinitionSet& defs_;
  NameEffects& effects_;
};

// One try of a ring step, with the ring's own options.
SwitchTarget TryRingEntry(int k, bool skipMinimized, RingNames& ring, const DefinitionSet& defs,
                          DesktopView& view, NameEffects& effects) {
  const pm::ULONG message = defs.sessflag[kRingFlagIndex] != 0 ? pm::WM_SYSCOMMAND : pm::WM_NULL;
  return ChooseSwitchTarget(ring.Folded(k), message, pm::SC_MAXIMIZE, skipMinimized,
                            defs.exacflag[kRingFlagIndex] != 0, defs, view, effects);
}

int RingPosition(bool backward, RingNames& ring, DesktopView& view, NameEffects& effects) {
  const ActiveWindow& active = view.Active();
  effects.ringActiveRead = true;
  // Forward, entry 31 is never taken as the current position: the step from it would
  // start at entry 0, which is where a step from outside the ring starts too.
  const int limit = backward ? kToggleSlots : kToggleSlots - 1;
  for (int i = 0; i < limit; ++i) {
    ring.Trim(i);
    if (ring.Empty(i)) break;
    if (!NameMatches(active.title, ring.Folded(i).text, false)) continue;
    if (!backward) {
      ring.Trim(i + 1);
      return ring.Empty(i + 1) ? 0 : i + 1;
    }
    if (i > 0) return i - 1;
    for (int j = kLastRingEntry; j >= 1; --j) {
      ring.Trim(j);
      if (!ring.Empty(j)) return j;
    }
    return 0;
  }
  effects.rememberReturn = true;
  return 0;
}

Decision CommandDecision(Action action, pm::ULONG command) {
  Decision decision;
  decision.action = action;
  decision.consumed = true;
  decision.command = command;
  return decision;
}

// A desktop without a maximized state: the key goes on to the program.
bool MaximizeRefused(pm::ULONG command, const DesktopView& view) {
  return command == pm::SC_MAXIMIZE && !view.CanMaximize();
}

}  // namespace

int DecideRingPosition(bool backward, const DefinitionSet& defs, DesktopView& view,
                       NameEffects& effects) {
  RingNames ring(defs, effects);
  return RingPosition(backward, ring, view, effects);
}

SwitchTarget DecideRingStep(RingDirection direction, const DefinitionSet& defs, DesktopView& view,
                            NameEffects& effects) {
  RingNames ring(defs, effects);
  const bool skipMinimized = defs.skipflag != 0;
  const auto tryEntry = [&](int k, bool skip) {
    return TryRingEntry(k, skip, ring, defs, view, effects);
  };
  if (direction == RingDirection::Forward) {
    const int start = RingPosition(false, ring, view, effects);
    for (int k = start; k <= kLastRingEntry && !ring.Empty(k); ++k) {
      if (SwitchTarget t = tryEntry(k, skipMinimized); t.chosen) return t;
    }
    for (int k = 0; k < start && !ring.Empty(k); ++k) {
      if (SwitchTarget t = tryEntry(k, skipMinimized); t.chosen) return t;
    }
  } else {
    const int start = RingPosition(true, ring, view, effects);
    // Downward from the start, then from the top of the ring down to just above it;
    // empty entries on the way are tried as they stand.
    for (int k = start; k >= 0; --k) {
      if (SwitchTarget t = tryEntry(k, skipMinimized); t.chosen) return t;
    }
    int top = kLastRingEntry;
    while (top > start && ring.Empty(top)) --top;
    for (int k = top; k > start; --k) {
      if (SwitchTarget t = tryEntry(k, skipMinimized); t.chosen) return t;
    }
  }
  return tryEntry(0, false);
}

Decision DecideRingCommand(pm::ULONG command, const DefinitionSet& defs, const char* returnTitle,
                           DesktopView& view) {
  if (MaximizeRefused(command, view)) return {};
  Decision decision = CommandDecision(Action::RingCommand, command);
  RingNames ring(defs, decision.effects);
  const bool listed = view.Count() != 0;
  for (int k = 0; k < kToggleSlots; ++k) {
    ring.Trim(k);
    if (ring.Empty(k)) break;
    if (listed) ring.Upper(k);  // names are upper-cased only when compared with a title
  }
  if (command == pm::SC_MINIMIZE && returnTitle[0] != '\0') {
    decision.target = ChooseSwitchTarget(FoldedName(returnTitle, strnlen(returnTitle, kNameBytes)),
                                         pm::WM_NULL, 0, false, false, defs, view, decision.effects);
  }
  return decision;
}

Decision DecideAllWindowsCommand(pm::ULONG command, const DefinitionSet& defs, DesktopView& view) {
  if (MaximizeRefused(command, view)) return {};
  Decision decision = CommandDecision(Action::AllWindowsCommand, command);
  view.Count();  // the list the command goes to is the one read now
  if (command == pm::SC_MINIMIZE) {
    static constexpr char kDesktop[] = "DESKTOP";
    decision.target = ChooseSwitchTarget(FoldedName(kDesktop, sizeof kDesktop - 1), pm::WM_NULL, 0,
                                         false, false, defs, view, decision.effects);
  }
  return decision;
}

}  // namespace quarvel::engine
