/*
 * Turns the command line into a RunRequest, leaving the definitions untouched. ScanArguments sorts
 * arguments by their first character: @ opens a text file, a slash or minus goes to ApplyOption,
 * and other words fill the key word, then the target word. The scan runs left to right, so a later
 * option overrides an earlier one that sets the same field. HasWork and ChangesProfile then answer
 * from the filled request.
 */
#include "setup/argument_scan.h"

#include <string_view>

#include "setup/console.h"
#include "setup/option_word.h"

namespace quarvel::setup {

namespace {

// Applies option `word`; false when its letter is not a command-line option.
bool ApplyOption(SetupContext& context, std::string_view word, RunRequest& request) {
  const OptionWord option = ReadOptionWord(word);
  AssignFlags& flags = request.flags;
  SettingChanges& settings = request.settings;
  switch (option.letter) {
    case 'a': settings.skipMinimized = {true, false}; break;
    case 'd': request.listDefinitions = true; break;
    // /e- withdraws both requests, so the stored flag stays as it is; asking for partial takes /p.
    case 'e': flags.setExact = !option.negated; flags.setPartial = false; break;
    // The letter matched, so the word has at least two characters and substr(2) cannot throw; a
    // bare /f gives an empty path.
    case 'f': request.profilePath = std::string(word.substr(2)); break;
    case 'h': settings.hiddenBypass = {true, !option.negated}; break;
    case 'j': settings.hiddenBypass = {true, false}; break;
    case 'k': request.listKeyNames = true; break;
    case 'l': settings.loopThroughAll = {true, !option.negated}; break;
    case 'm': flags.setMax = !option.negated; flags.setNomax = false; break;
    case 'n': flags.setMax = false; flags.setNomax = true; break;
    case 'o': settings.loopThroughAll = {true, false}; break;
    case 'p': flags.setExact = false; flags.setPartial = true; break;
    case 'q': context.informational = false; break;
    case 's': settings.skipMinimized = {true, !option.negated}; break;
    case 'w': request.listKeywords = true; break;
    default: return false;
  }
  return true;
}

}  // namespace

bool RunRequest::HasWork() const {
  return ChangesProfile() || listDefinitions || listKeywords || listKeyNames;
}

bool RunRequest::ChangesProfile() const {
  return targetWord || textFile || settings.skipMinimized.requested ||
         settings.loopThroughAll.requested || settings.hiddenBypass.requested;
}

ScanResult ScanArguments(SetupContext& context, int count, const char* const* arguments,
                         RunRequest& request) {
  for (int i = 1; i < count; ++i) {
    const std::string_view argument = arguments[i];
    // An empty argument has no front character; it counts as a plain word.
    if (!argument.empty() && argument.front() == '@') {
      const std::string name(argument.substr(1));
      request.textFile.reset(context.openTextFile(name.c_str()));
      request.textFileName = name;
      if (!request.textFile) {
        Say(context, "Error: cannot open text file %s\n", name.c_str());
        return ScanResult::kStop;
      }
    } else if (!argument.empty() && IsOptionStart(argument.front())) {
      // An unknown option is reported but does not end the scan.
      if (!ApplyOption(context, argument, request)) {
        Say(context, "Error: unknown command line option: %s\n", arguments[i]);
      }
    } else if (!request.keyWord) {
      request.keyWord = std::string(argument);
    } else {
      // Further plain words replace the target: a b c leaves key word a and target c.
      request.targetWord = std::string(argument);
    }
  }
  // Checked after the loop, so only the last /f path counts.
  if (request.profilePath.size() > kMaxProfilePathLength) {
    Say(context, "Error: the profile path is longer than %zu characters: %s\n",
        kMaxProfilePathLength, request.profilePath.c_str());
    return ScanResult::kStop;
  }
  return ScanResult::kRun;
}

}  // namespace quarvel::setup
