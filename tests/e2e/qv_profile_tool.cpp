// Writes the profiles of an end-to-end test: definitions through the engine's own writer,
// platform settings through the profile store.
//
//   qv_profile_tool [--bind-all CODE] [--bind SCAN:MODS=CODE]... [--session N=NAME]...
//                   [--maximize N]...
//                   [--exact N]... [--ring I=NAME]... [--ring-exact] [--loop 0|1]
//                   [--skiphide 0|1] [--skipflag 0|1] [--lock-command PATH ARG...]
//                   [--shutdown-command PATH ARG...] [--printer-command PATH ARG...]
//
// SCAN is the scan code in hex, MODS a subset of "acs" (Alt, Ctrl, Shift) or "-", CODE a
// binding code (a number, or a function keyword, or "slotN"). A command takes the rest of
// its arguments up to the next option.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "hook/engine/definition_set.h"
#include "hook/engine/engine_state.h"
#include "hook/engine/key_table.h"
#include "hook/engine/qvhook.h"
#include "platform/system/commands/command_line.h"
#include "platform/profile/profile.h"

using namespace quarvel;

namespace {

// Tries a slot, then a function keyword, then a decimal number. A keyword's position in
// kFunctionKeywords is its binding code, so the order of that table matters here.
bool ParseCode(const std::string& text, engine::BindingCode& code) {
  if (text.rfind("slot", 0) == 0) {
    code = engine::SessionBinding(std::atoi(text.c_str() + 4));
    return true;
  }
  for (std::size_t i = 0; i < engine::kFunctionKeywords.size(); ++i) {
    if (text == engine::kFunctionKeywords[i]) {
      code = static_cast<engine::BindingCode>(i);
      return true;
    }
  }
  char* end = nullptr;
  code = static_cast<engine::BindingCode>(std::strtoul(text.c_str(), &end, 10));
  // The whole text must be a number: the first test refuses an empty text, the second one with
  // something left over, such as "12x".
  return end != text.c_str() && *end == '\0';
}

// For "3B:ac=slot2" the scan code is 0x3B, the modifiers are Alt and Ctrl, and the code is the
// binding of slot 2. The set is changed only once every part has been accepted.
bool Bind(engine::DefinitionSet& set, const std::string& spec) {
  const std::size_t colon = spec.find(':');
  const std::size_t equals = spec.find('=');
  if (colon == std::string::npos || equals == std::string::npos || equals < colon) return false;
  const auto scan = static_cast<std::uint8_t>(std::strtoul(spec.substr(0, colon).c_str(), nullptr, 16));
  engine::KeyCode mods = 0;
  // Letters other than a, c and s add nothing, which is how "-" comes to mean no modifiers.
  for (char m : spec.substr(colon + 1, equals - colon - 1)) {
    if (m == 'a') mods |= engine::kModAlt;
    if (m == 'c') mods |= engine::kModCtrl;
    if (m == 's') mods |= engine::kModShift;
  }
  engine::BindingCode code = 0;
  const int index = engine::KeyIndexOf(engine::MakeKeyCode(scan, mods));
  if (index < 0 || !ParseCode(spec.substr(equals + 1), code)) return false;
  set.defs[static_cast<std::size_t>(index)] = code;
  return true;
}

void SetName(engine::NameField& field, const std::string& name) {
  // Clearing the whole field first leaves no rest of a longer old name; copying at most size - 1
  // bytes keeps the terminator.
  field.fill('\0');
  std::memcpy(field.data(), name.data(), std::min(name.size(), field.size() - 1));
}

bool WritePlatform(const char* key, const platform::Command& command) {
  const pm::HINI profile = platform::PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
  if (profile == 0) return false;
  const std::string block = platform::FormatCommands({command});
  const bool written = platform::PrfWriteProfileData(profile, "Platform", key, block.data(),
                                                      static_cast<pm::ULONG>(block.size())) != 0;
  // The close stands first in the condition so that the profile is closed even when the write
  // failed; success needs both.
  return platform::PrfCloseProfile(profile) != 0 && written;
}

}  // namespace

// Options take effect in the order given, so --bind-all has to come before any --bind that should
// survive it. Everything is collected first, and an option that is refused ends the tool with 2
// before anything is written; a failed write gives 1.
int main(int argc, char** argv) {
  engine::DefinitionSet set = engine::BuiltInDefinitions();
  platform::Command lockCommand;
  platform::Command shutdownCommand;
  platform::Command printerCommand;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Only a look ahead: the value is consumed at the end of the loop, and is empty when the
    // option is the last argument.
    const std::string value = i + 1 < argc ? argv[i + 1] : "";
    const std::size_t equals = value.find('=');
    // atoi stops at the first character that is no digit, so "1=Mail" gives slot 1 and the name is
    // taken from behind the equals sign.
    const int number = std::atoi(value.c_str());
    bool ok = true;
    if (arg == "--bind") {
      ok = Bind(set, value);
    } else if (arg == "--bind-all") {
      engine::BindingCode code = 0;
      ok = ParseCode(value, code);
      // After a failed parse this has still overwritten the bindings, but the tool returns before
      // the set reaches the engine.
      for (auto& binding : set.defs) binding = code;
    } else if (arg == "--session" && equals != std::string::npos) {
      SetName(set.sessname.at(static_cast<std::size_t>(number)), value.substr(equals + 1));
    } else if (arg == "--ring" && equals != std::string::npos) {
      SetName(set.togname.at(static_cast<std::size_t>(number)), value.substr(equals + 1));
    } else if (arg == "--maximize") {
      set.sessflag.at(static_cast<std::size_t>(engine::SessionFlagIndex(number))) = 1;
    } else if (arg == "--exact") {
      set.exacflag.at(static_cast<std::size_t>(engine::SessionFlagIndex(number))) = 1;
    } else if (arg == "--loop") {
      set.loopflag = static_cast<std::uint32_t>(number);
    } else if (arg == "--skiphide") {
      set.skiphide = static_cast<std::uint32_t>(number);
    } else if (arg == "--skipflag") {
      set.skipflag = static_cast<std::uint32_t>(number);
    } else if (arg == "--ring-exact") {
      set.exacflag[engine::kRingFlagIndex] = 1;
      // This option has no value, so the step over one must be skipped, or the next option would
      // be lost.
      continue;
    } else if (arg == "--lock-command" || arg == "--shutdown-command" ||
               arg == "--printer-command") {
      // The words up to the next one starting with "--" are appended, so a command cannot contain
      // such a word itself. Afterwards i stands on the last word taken, and the loop moves on to
      // the next option.
      platform::Command& command = arg == "--lock-command"       ? lockCommand
                                   : arg == "--shutdown-command" ? shutdownCommand
                                                                 : printerCommand;
      while (i + 1 < argc && std::strncmp(argv[i + 1], "--", 2) != 0) command.push_back(argv[++i]);
      continue;
    } else {
      ok = false;
    }
    if (!ok) {
      std::fprintf(stderr, "qv_profile_tool: cannot use %s %s\n", arg.c_str(), value.c_str());
      return 2;
    }
    ++i;
  }
  {
    // wpro takes no arguments, so the set is handed over through the engine's state. The block
    // ends the guard, and with it the lock, before wpro is called.
    engine::EngineLockGuard guard(engine::EngineLock());
    engine::Engine().definitions = set;
  }
  if (wpro() != 0) {
    std::fprintf(stderr, "qv_profile_tool: the definitions could not be written\n");
    return 1;
  }
  // A command that was not given is empty and leaves its key in the profile untouched. The first
  // failure stops the remaining writes, with the definitions already written.
  if ((!lockCommand.empty() && !WritePlatform("LockCommand", lockCommand)) ||
      (!shutdownCommand.empty() && !WritePlatform("ShutdownCommand", shutdownCommand)) ||
      (!printerCommand.empty() && !WritePlatform("PrinterCommand", printerCommand))) {
    std::fprintf(stderr, "qv_profile_tool: the platform settings could not be written\n");
    return 1;
  }
  return 0;
}
