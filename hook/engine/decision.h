// What a key press would do, decided without doing it: the verdict (consumed or not), the
// action on the desktop or the main window, and what carrying it out changes in the
// engine's own data. CarryOut (carry_out.h) does exactly this and nothing else.
#pragma once

#include <cstdint>

#include "platform/pm/pm_types.h"

namespace quarvel::engine {

// The window a switch brings forward, and the command posted to it first.
struct SwitchTarget {
  bool chosen = false;
  pm::HWND hwnd = 0;
  pm::HSWITCH hswitch = 0;
  pm::ULONG message = 0;  // WM_SYSCOMMAND, or WM_NULL (0): post nothing
  pm::ULONG command = 0;
};

// The stored names that the operation normalizes in place as it reads them, and the
// engine's records it fills.
struct NameEffects {
  std::uint32_t ringTrimmed = 0;  // bit k: ring entry k is trimmed
  std::uint32_t ringUpper = 0;    // bit k: ring entry k is upper-cased
  int sessionUpper = -1;          // a session slot whose name is upper-cased, or -1
  bool rememberReturn = false;    // the active title becomes the ring's return title
  bool cycleActiveRead = false;   // the cycle check read the active window's entry
  bool ringActiveRead = false;    // the ring's position search read it

  bool ChangesNames() const { return ringTrimmed != 0 || ringUpper != 0 || sessionUpper >= 0; }
};

enum class Action : std::uint8_t {
  Pass,               // nothing: the key goes on to the application
  PostToMain,         // post `mainMessage` to the registered main window
  Lock,               // lock the screen
  Switch,             // show, post, switch to `target`
  RingCommand,        // post `command` to every window matching a ring name, then `target`
  AllWindowsCommand,  // post `command` to every window, then `target`
};

struct Decision {
  Action action = Action::Pass;
  bool consumed = false;
  pm::ULONG mainMessage = 0;  // PostToMain
  pm::ULONG command = 0;      // the commands: SC_MINIMIZE, SC_MAXIMIZE or SC_RESTORE
  SwitchTarget target;        // Switch; the final switch of the commands (when chosen)
  NameEffects effects;        // applied whatever the verdict
};

// A switch: consumed when a window was chosen; its effects stand either way.
inline Decision SwitchDecision(const SwitchTarget& target, const NameEffects& effects) {
  Decision decision;
  decision.action = target.chosen ? Action::Switch : Action::Pass;
  decision.consumed = target.chosen;
  decision.target = target;
  decision.effects = effects;
  return decision;
}

}  // namespace quarvel::engine
