#include "setup/text_file.h"

#include <sys/stat.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/assignment.h"
#include "setup/console.h"
#include "setup/option_word.h"
#include "setup/setting_changes.h"
#include "setup/text_line_reader.h"

namespace quarvel::setup {

namespace {

// Where a line's quoted name lies: from the first character after the opening quote (and
// any quotes and line feeds right after it) up to the next quote, line feed or line end.
struct QuotedName {
  bool present = false;
  std::size_t begin = 0;
  std::size_t end = 0;

  bool Holds(std::size_t position) const {
    return present && position >= begin && position <= end;
  }
  std::string_view In(std::string_view line) const { return line.substr(begin, end - begin); }
};

QuotedName FindQuotedName(std::string_view line) {
  std::size_t begin = line.find('"');
  if (begin == std::string_view::npos) return {};
  while (begin < line.size() && (line[begin] == '"' || line[begin] == '\n')) ++begin;
  if (begin == line.size()) return {};
  std::size_t end = begin;
  while (end < line.size() && line[end] != '"' && line[end] != '\n') ++end;
  return {true, begin, end};
}

bool IsTokenBreak(char c) { return c == ' ' || c == '\t' || c == '\n'; }

// Which file a stream reads: its device and inode, or for a stream without a file
// descriptor, the name it was opened by.
struct FileIdentity {
  bool hasInode = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;

  static FileIdentity Of(std::FILE* file, const std::string& name) {
    FileIdentity identity;
    identity.name = name;
    struct stat status;
    const int descriptor = ::fileno(file);
    if (descriptor >= 0 && ::fstat(descriptor, &status) == 0) {
      identity = {true, status.st_dev, status.st_ino, name};
    }
    return identity;
  }
  bool operator==(const FileIdentity& other) const {
    if (hasInode && other.hasInode) return device == other.device && inode == other.inode;
    return !hasInode && !other.hasInode && name == other.name;
  }
};

struct LineState {
  std::optional<std::string_view> keyWord;
  std::optional<std::string_view> targetWord;
  AssignFlags flags;
};

class TextFileReader {
 public:
  // `open` holds the files being read, from the outermost one to this one.
  TextFileReader(SetupContext& context, std::vector<FileIdentity>& open)
      : context_(context), open_(open) {}

  int Read(std::FILE* file, const std::string& name) {
    char buffer[kLineBytes];
    int lineNumber = 0;
    for (LineStatus status; !context_.textFileFailed &&
                            (status = ReadTextLine(file, buffer)) != LineStatus::kEnd;) {
      ++lineNumber;
      if (std::ferror(file) != 0) break;  // the line may be cut short
      if (status == LineStatus::kTooLong) {
        Say(context_, "Error: line %d of text file %s is longer than %zu characters and was not read\n",
            lineNumber, name.c_str(), kLineBytes - 1);
        continue;
      }
      HandleLine(std::string_view(buffer));  // a NUL ends the line's text
    }
    // A file that could not be read to its end was taken only in part: the run stores
    // nothing of it.
    if (std::ferror(file) != 0 && !context_.textFileFailed) {
      Say(context_, "Error: cannot read text file %s\n", name.c_str());
      context_.textFileFailed = true;
    }
    if (context_.textFileFailed) return 0;
    if (ApplySettingChanges(context_, settings_)) result_ = 1;
    return result_;
  }

 private:
  void HandleLine(std::string_view line) {
    if (!line.empty() && line.front() == '*') return;  // a comment line

    LineState state;
    const QuotedName quoted = FindQuotedName(line);
    if (quoted.present) state.targetWord = quoted.In(line);

    for (std::size_t at = 0; at < line.size();) {
      while (at < line.size() && IsTokenBreak(line[at])) ++at;
      std::size_t end = at;
      while (end < line.size() && !IsTokenBreak(line[end])) ++end;
      if (end > at) HandleToken(line.substr(at, end - at), quoted.Holds(at), quoted.present, state);
      at = end;
    }

    if (!state.keyWord || !state.targetWord || state.keyWord->front() == '*') return;
    if (AssignBinding(context_, *state.keyWord, *state.targetWord, state.flags) == 1) {
      result_ = 1;
    } else {
      Inform(context_, "* Cannot locate a match for %s.\n", std::string(*state.keyWord).c_str());
    }
  }

  // A word inside the quoted name is part of the name, whatever it begins with.
  void HandleToken(std::string_view token, bool insideName, bool lineHasName, LineState& state) {
    if (!insideName && token.front() == '@') {
      Imbed(std::string(token.substr(1)));
    } else if (!insideName && IsOptionStart(token.front())) {
      HandleOption(token, state.flags);
    } else if (!state.keyWord) {
      state.keyWord = token;
    } else if (!lineHasName && !state.targetWord) {
      state.targetWord = token;
    }
  }

  void Imbed(const std::string& name) {
    if (open_.size() >= static_cast<std::size_t>(kMaxImbedDepth)) {
      Say(context_, "Error: text files imbedded more than %d deep, %s not read\n", kMaxImbedDepth,
          name.c_str());
      return;
    }
    std::FILE* file = context_.openTextFile(name.c_str());
    if (file == nullptr) {
      Say(context_, "Error: cannot open text file %s\n", name.c_str());
      return;
    }
    // A file that imbeds one it is read from would be read again and again; with two such
    // imbeds the reading would double at every level.
    const FileIdentity identity = FileIdentity::Of(file, name);
    if (std::find(open_.begin(), open_.end(), identity) != open_.end()) {
      Say(context_, "Error: text file %s is already being read, not read again\n", name.c_str());
      std::fclose(file);
      return;
    }
    Inform(context_, "* Reading imbed file: %s\n", name.c_str());
    open_.push_back(identity);
    if (TextFileReader(context_, open_).Read(file, name) == 1) result_ = 1;
    open_.pop_back();
    std::fclose(file);
  }

  void HandleOption(std::string_view token, AssignFlags& flags) {
    const OptionWord option = ReadOptionWord(token);
    switch (option.letter) {
      case 'a': settings_.skipMinimized = {true, false}; break;
      case 'e': flags.setExact = !option.negated; flags.setPartial = false; break;
      case 'h': settings_.hiddenBypass = {true, !option.negated}; break;
      case 'j': settings_.hiddenBypass = {true, false}; break;
      case 'l': settings_.loopThroughAll = {true, !option.negated}; break;
      case 'm': flags.setMax = !option.negated; flags.setNomax = false; break;
      case 'n': flags.setMax = false; flags.setNomax = true; break;
      case 'o': settings_.loopThroughAll = {true, false}; break;
      case 'p': flags.setExact = false; flags.setPartial = true; break;
      case 's': settings_.skipMinimized = {true, !option.negated}; break;
      default: Say(context_, "Error: unknown option: %s\n", std::string(token).c_str()); break;
    }
  }

  SetupContext& context_;
  std::vector<FileIdentity>& open_;
  SettingChanges settings_;
  int result_ = 0;
};

}  // namespace

std::FILE* OpenTextFileForReading(const char* name) {
  std::FILE* file = std::fopen(name, "r");
  struct stat status;
  if (file != nullptr && ::fstat(::fileno(file), &status) == 0 && S_ISDIR(status.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

int ReadTextFile(SetupContext& context, std::FILE* file, const std::string& name) {
  std::vector<FileIdentity> open{FileIdentity::Of(file, "")};
  return TextFileReader(context, open).Read(file, name);
}

}  // namespace quarvel::setup
