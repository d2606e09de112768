#include "setup/run_setup.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <string>

#include "hook/engine/definition_profile.h"
#include "platform/profile/profile_lock.h"
#include "platform/system/boot_drive.h"
#include "setup/argument_scan.h"
#include "setup/assignment.h"
#include "setup/console.h"
#include "setup/listings.h"
#include "setup/load_key_names.h"
#include "setup/profile_io.h"
#include "setup/setting_changes.h"
#include "setup/text_file.h"
#include "setup/usage.h"

namespace quarvel::setup {

namespace {

constexpr int kWritten = 0;
constexpr int kNotWritten = 255;

// How long a changing run waits for another program that holds the profile's lock, and
// when it says that it waits.
constexpr std::chrono::milliseconds kLockLimit{30000};
constexpr std::chrono::milliseconds kLockNotice{1000};

}  // namespace

int RunSetup(int count, const char* const* arguments, std::FILE* out,
             TextFileOpener openTextFile) {
  SetupContext context;
  context.out = out;
  context.openTextFile = openTextFile;
  RunRequest request;
  if (ScanArguments(context, count, arguments, request) == ScanResult::kStop) return kNotWritten;

  if (!request.profilePath.empty() && request.profilePath.front() == '@') {
    request.profilePath.front() = engine::BootDriveLetter();
  }
  if (platform::IsDrivePath(request.profilePath) &&
      platform::HasParentComponent(request.profilePath)) {
    Say(context, "Error: \"..\" is not allowed in the profile path %s\n",
        request.profilePath.c_str());
    return kNotWritten;
  }
  if (!request.HasWork()) {
    PrintUsage(context);
    return kNotWritten;
  }

  if (!LoadKeyNames(context)) {
    Say(context, "Error: Cannot load QVRES.DLL\n");
    Say(context, "       This program will only work with Quarvel 2.2.1 or 2.3.0\n");
    return kNotWritten;  // the text file closes with the request
  }
  // A profile reached through a link that another user may have put there is not used.
  std::string problem;
  if (!platform::ProfileFileOf(request.profilePath.c_str(), &problem) && !problem.empty()) {
    Say(context, "Error: the profile %s cannot be used: %s\n", request.profilePath.c_str(),
        problem.c_str());
    return kNotWritten;
  }
  // A run that changes the profile holds its lock from the read to the write, so that runs
  // at the same time follow one another instead of writing over each other's changes. It
  // says on standard error when it has to wait, and does not wait for ever.
  const bool changes = request.ChangesProfile();
  std::optional<platform::ProfileLock> lock;
  if (changes) {
    const std::string name = ProfileName(request.profilePath);
    lock.emplace(request.profilePath.c_str(),
                 platform::ProfileLockWait{kLockLimit, kLockNotice, [&name] {
                   std::fprintf(stderr,
                                "qvsetup: waiting for another program that is changing the "
                                "profile %s\n",
                                name.c_str());
                   std::fflush(stderr);
                 }});
    if (lock->timedOut()) {
      Say(context,
          "Error: another program has been changing the profile %s for %d seconds; it was "
          "left as it is. Try again when that program has ended.\n",
          name.c_str(), static_cast<int>(kLockLimit.count() / 1000));
      return kNotWritten;
    }
    // Writing would drop the lines that cannot be read.
    if (RefuseDamagedProfile(context, request.profilePath)) return kNotWritten;
  }
  ReadProfile(context, request.profilePath);
  if (!changes) NoteDamagedProfile(context, request.profilePath);

  bool changed = false;
  if (request.targetWord) {
    const std::string keyWord = request.keyWord.value_or("");
    if (AssignBinding(context, keyWord, *request.targetWord, request.flags) == 1) {
      changed = true;
    } else {
      Inform(context, "* Cannot locate a match for %s.\n", keyWord.c_str());
    }
  }
  // The file is read whether or not the command-line assignment succeeded.
  if (request.textFile) {
    if (ReadTextFile(context, request.textFile.get(), request.textFileName) == 1) changed = true;
    request.textFile.reset();
    if (context.textFileFailed) return kNotWritten;
  }
  // After the text file, so that the command line's settings win.
  if (ApplySettingChanges(context, request.settings)) changed = true;

  const bool written = changed && WriteProfile(context, request.profilePath);

  if (request.listDefinitions) ListDefinitions(context);
  if (request.listKeywords) ListKeywords(context);
  if (request.listKeyNames) ListKeyNames(context);
  return written ? kWritten : kNotWritten;
}

}  // namespace quarvel::setup
