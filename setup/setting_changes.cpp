/*
 * Stores the requested switches as 1 or 0 in the run's definitions; a true result leads RunSetup
 * to write the profile.
 */
#include "setup/setting_changes.h"

#include "setup/console.h"

namespace quarvel::setup {

namespace {

bool Apply(SetupContext& context, const SettingChange& change, const char* message,
           std::uint32_t& setting) {
  if (!change.requested) return false;
  Inform(context, message, change.value ? "ON" : "OFF");
  setting = change.value ? 1 : 0;
  return true;
}

}  // namespace

bool ApplySettingChanges(SetupContext& context, const SettingChanges& changes) {
  engine::DefinitionSet& set = context.definitions;
  bool applied = Apply(context, changes.skipMinimized, "* Skip minimized is now %s.\n", set.skipflag);
  // The call stands left of || so that it runs even when applied is already true; the other way
  // round, a skip minimized change would suppress this one.
  applied = Apply(context, changes.loopThroughAll, "* Loop through all is now %s.\n", set.loopflag) ||
            applied;
  applied = Apply(context, changes.hiddenBypass, "* Hidden session bypass is now %s.\n",
                  set.skiphide) ||
            applied;
  return applied;
}

}  // namespace quarvel::setup
