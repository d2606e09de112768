// The state one run of the configurator works on, handed to every step of the run.
#pragma once

#include <cstdio>

#include "hook/engine/definition_set.h"
#include "platform/pm/pm_types.h"
#include "setup/key_names.h"

namespace quarvel::setup {

// How an assignment changes the match and maximize flags; at most one of each pair is set,
// and a pair with neither set leaves its flag as it is.
struct AssignFlags {
  bool setExact = false;
  bool setPartial = false;
  bool setMax = false;
  bool setNomax = false;
};

// A requested change of one of the three global switching settings.
struct SettingChange {
  bool requested = false;
  bool value = false;
};

struct SettingChanges {
  SettingChange skipMinimized;   // skipflag
  SettingChange loopThroughAll;  // loopflag
  SettingChange hiddenBypass;    // skiphide
};

// Opens a text file named on the command line or in an imbed, for reading; null on failure.
using TextFileOpener = std::FILE* (*)(const char* name);

// Opens `name` for reading; a folder, which opens but cannot be read, counts as a failure.
std::FILE* OpenTextFileForReading(const char* name);

struct SetupContext {
  std::FILE* out = stdout;    // every message and listing goes here
  TextFileOpener openTextFile = OpenTextFileForReading;
  bool informational = true;  // messages that begin with an asterisk; /Quiet turns them off
  engine::DefinitionSet definitions = engine::BuiltInDefinitions();
  KeyNameTable keyNames;
  pm::HMODULE resources = 0;  // the resource module, once loaded
  bool textFileFailed = false;  // a text file could not be read to its end
};

}  // namespace quarvel::setup
