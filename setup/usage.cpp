/*
 * Prints a fixed help text line by line; RunSetup calls it before key names are loaded or the
 * profile is read, so the text can depend on neither.
 */
#include "setup/usage.h"

#include "setup/console.h"

namespace quarvel::setup {

void PrintUsage(SetupContext& context) {
  // The five pairs split by a bar match the letters HandleOption accepts in text files, so a
  // change to one belongs in the other. Each entry carries its own line feed.
  static constexpr const char* kLines[] = {
      "Correct Usage:\n",
      "  QVSETUP keyname|toggle|@textfile session|function [/option ...]\n",
      "Where </option> can be one or more of the following:\n",
      "  /F<inifile>\n",
      "    Where <inifile> is the ini file to modify.\n",
      "    If omitted, /OS2/QUARVEL.INI is the default.\n",
      "    Don't leave a blank after the 'F'.\n",
      "  /Exact | /Partial\n",
      "    match of session name.\n",
      "  /Max | /Nomax\n",
      "    Maximize or do not maximize on switch.\n",
      "  /Skip | /All\n",
      "    To skip minimized or jump to all toggle sessions.\n",
      "  /Loop | /One\n",
      "    To loop through sessions of the same name or first only.\n",
      "  /Hidden | /Jump\n",
      "    Hidden session bypass or jump to all sessions.\n",
      "  /Display\n",
      "    displays the current settings.\n",
      "  /Words\n",
      "    displays the function and toggle keywords.\n",
      "  /Keys\n",
      "    displays the key names.\n",
      "  /Quiet\n",
      "    suppresses informational messages.\n",
      "Only the first letter of each option is required.\n",
  };
  // The line goes in as an argument, not as the format, so a percent sign in the text would print
  // as it stands.
  for (const char* line : kLines) Say(context, "%s", line);
}

}  // namespace quarvel::setup
