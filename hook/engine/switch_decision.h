// Which window SwitchSession would switch to, decided without switching.
#pragma once

#include <cstddef>

#include "hook/engine/decision.h"
#include "hook/engine/definition_set.h"
#include "hook/engine/desktop_view.h"

namespace quarvel::engine {

// A name as a search compares it: an upper-cased copy of its first `length` bytes (at
// most 83), so that the stored name is left as it is until the press is carried out.
struct FoldedName {
  FoldedName(const char* name, std::size_t length);
  char text[kNameBytes];
  std::size_t length;
};

// The entry whose title matches `name`: the first qualifying one in list order or, with
// loopflag on and the active window already matching, the first qualifying one after the
// active window's entry, wrapping to the first match whatever its state. Entries that are
// invisible or not jumpable are passed over when skiphide is on; minimized or hidden
// windows when `skipMinimized` is set. On a desktop that cannot maximize, a maximize
// command is dropped and the switch stays. Records in `effects` that the cycle check read
// the active window.
SwitchTarget ChooseSwitchTarget(const FoldedName& name, pm::ULONG message, pm::ULONG command,
                                bool skipMinimized, bool exact, const DefinitionSet& defs,
                                DesktopView& view, NameEffects& effects);

}  // namespace quarvel::engine
