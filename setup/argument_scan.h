// The command-line scan: what one run is asked to do.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "setup/setup_context.h"

namespace quarvel::setup {

// The profile path before its '@' is replaced by the boot drive letter.
inline constexpr const char* kDefaultProfilePath = "@:\\OS2\\QUARVEL.INI";
inline constexpr std::size_t kMaxProfilePathLength = 259;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using TextFile = std::unique_ptr<std::FILE, FileCloser>;

struct RunRequest {
  std::optional<std::string> keyWord;
  std::optional<std::string> targetWord;
  TextFile textFile;  // the last @ file named; earlier ones were opened and closed
  std::string textFileName;
  AssignFlags flags;
  SettingChanges settings;
  bool listDefinitions = false;
  bool listKeywords = false;
  bool listKeyNames = false;
  std::string profilePath = kDefaultProfilePath;

  // A target word, a listing, a text file or a setting change.
  bool HasWork() const;
  // Work that may change the profile: a target word, a text file or a setting change.
  bool ChangesProfile() const;
};

enum class ScanResult { kRun, kStop };

// Scans arguments 1 to count - 1 into `request`; /Quiet turns context.informational off.
// kStop means an error line was printed and the run ends at once with exit code 255: a text
// file that cannot be opened, or a /F path longer than kMaxProfilePathLength.
ScanResult ScanArguments(SetupContext& context, int count, const char* const* arguments,
                         RunRequest& request);

}  // namespace quarvel::setup
