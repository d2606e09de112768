/*
 * Goes through a sway configuration line by line and gathers the chords its bindings outside modes
 * take, in three sets by how the key is written, together with the xkb settings meant for all
 * keyboards. ReadUserBindings runs one Reader over the main text, and included files pass through
 * the same Reader at the place of their include line, so variables set earlier hold in them and
 * theirs hold afterwards. Each line is joined, split into words and then handled by the innermost
 * open block. SwayConfigPath only finds the file; its caller has to load the text.
 */
#include "platform/input/sway/sway_config.h"

#include <glob.h>
#include <unistd.h>
#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace quarvel::platform::input {

namespace {

// The main text is depth 0 and an include is followed only below this depth, so files are read
// down to depth 8. This also ends a file that includes itself.
constexpr int kMaxIncludeDepth = 8;

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The modifier bit a chord token names, 0 for a token that is no modifier.
std::uint32_t ModifierOf(std::string_view token) {
  // The bits without a kChord constant are needed too: a token that gives 0 makes ParseChord drop
  // the whole chord.
  static const std::pair<const char*, std::uint32_t> kNames[] = {
      {"shift", kChordShift}, {"ctrl", kChordCtrl}, {"control", kChordCtrl},
      {"mod1", kChordAlt},    {"alt", kChordAlt},   {"mod2", 0x10},
      {"mod3", 0x20},         {"mod4", kChordMod4}, {"super", kChordMod4},
      {"mod5", 0x80},         {"lock", 0x02}};
  const std::string lower = Lower(token);
  for (const auto& [name, bit] : kNames) {
    if (lower == name) return bit;
  }
  return 0;
}

// Keeps empty parts and returns at least one part even for empty text, so ParseChord can take
// back() unchecked: "a++b" gives "a", "" and "b".
std::vector<std::string> Split(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.emplace_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Words of a line as sway splits them: blanks separate, quotes group.
std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::string word;
  char quote = 0;
  // Kept apart from the word's length so that an empty pair of quotes still counts as a word.
  // Quotes inside a word do not split it: x"y z" is the one word xy z.
  bool inWord = false;
  for (const char c : line) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        word += c;
      }
    } else if (c == '"' || c == '\'') {
      quote = c;
      inWord = true;
    } else if (std::isspace(static_cast<unsigned char>(c)) != 0) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // The end of the line also ends a word whose quote was not closed.
  if (inWord) words.push_back(word);
  return words;
}

class Reader {
 public:
  UserBindings result;

  void ReadText(std::string_view text, const std::string& folder, int depth) {
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
      // A line ending in a backslash goes on on the next.
      while (!line.empty() && line.back() == '\\') {
        line.pop_back();
        std::string next;
        if (!std::getline(lines, next)) break;
        line += next;
      }
      // Lines are joined before the # test in ReadLine, so a comment ending in a backslash takes
      // the next line with it.
      ReadLine(Words(line), folder, depth);
    }
  }

 private:
  // Lines directly inside Mode and Other blocks are skipped; the other three kinds have their
  // lines read.
  enum class Block { None, Mode, BindSym, BindCode, Input, Other };

  void ReadLine(std::vector<std::string> words, const std::string& folder, int depth) {
    if (words.empty() || words[0][0] == '#') return;
    if (words[0] == "}") {
      if (!blocks_.empty()) blocks_.pop_back();
      return;
    }
    // The brace is taken off first, so that the word counts below are of real arguments: `input *
    // {` leaves two words.
    const bool opens = words.back() == "{";
    if (opens) words.pop_back();
    if (!blocks_.empty()) {
      // The block the line stands in, taken before a nested one is pushed. A nested block counts
      // as Other: its lines are skipped, and it is on the stack so that its } does not close the
      // outer block.
      const Block block = blocks_.back();
      if (opens) blocks_.push_back(Block::Other);
      if (block == Block::BindSym || block == Block::BindCode) {
        AddBinding(words, 0, block == Block::BindCode, blockToCode_);
      } else if (block == Block::Input && !words.empty()) {
        Input(words, 0);
      }
      return;
    }
    const std::string& command = words[0];
    if (command == "set" && words.size() >= 3) {
      // The name keeps its $, which is how Expand looks it up. The value is expanded now, with the
      // variables known at this point.
      variables_[words[1]] = Expand(words[2]);
    } else if (command == "include" && words.size() >= 2 && depth < kMaxIncludeDepth) {
      Include(Expand(words[1]), folder, depth);
    } else if (command == "bindsym" || command == "bindcode") {
      const bool codes = command == "bindcode";
      if (opens) {
        blocks_.push_back(codes ? Block::BindCode : Block::BindSym);
        // The flag stands on the line that opens the block and holds for each binding in it.
        blockToCode_ = HasFlag(words, "--to-code");
      } else {
        AddBinding(words, 1, codes, false);
      }
    } else if (command == "input" && words.size() >= 2) {
      const bool all = words[1] == "*" || words[1] == "type:keyboard";
      if (opens) {
        blocks_.push_back(all ? Block::Input : Block::Other);
      } else if (all) {
        Input(words, 2);
      }
    } else if (opens) {
      blocks_.push_back(command == "mode" ? Block::Mode : Block::Other);
    }
  }

  static bool HasFlag(const std::vector<std::string>& words, std::string_view flag) {
    for (const std::string& word : words) {
      if (word == flag) return true;
    }
    return false;
  }

  // Records the chord of one binding; `first` is 1 on a line that starts with the command and 0
  // inside a block. Flags before the chord are passed over, and the command after it is not kept,
  // since only the taken chord matters.
  void AddBinding(const std::vector<std::string>& words, std::size_t first, bool codes,
                  bool toCode) {
    std::size_t i = first;
    for (; i < words.size() && words[i].rfind("--", 0) == 0; ++i) {
      if (words[i] == "--to-code") toCode = true;
    }
    if (i >= words.size()) return;
    const std::optional<Chord> chord = ParseChord(Expand(words[i]), codes);
    if (!chord) return;
    (codes ? result.byCode : toCode ? result.bySymToCode : result.bySym).insert(*chord);
  }

  void Input(const std::vector<std::string>& words, std::size_t first) {
    // A setting needs its name and a value. Later lines overwrite earlier ones, so the last value
    // read wins.
    if (words.size() < first + 2) return;
    const std::string& setting = words[first];
    const std::string value = Expand(words[first + 1]);
    if (setting == "xkb_layout") result.layout.layout = value;
    if (setting == "xkb_variant") result.layout.variant = value;
    if (setting == "xkb_model") result.layout.model = value;
    if (setting == "xkb_options") result.layout.options = value;
    if (setting == "xkb_rules") result.layout.rules = value;
  }

  // $variables (longest name first, as sway does), then a leading ~.
  std::string Expand(const std::string& word) const {
    std::string text = word;
    for (std::size_t at = text.find('$'); at != std::string::npos; at = text.find('$', at + 1)) {
      std::string best;
      for (const auto& [name, value] : variables_) {
        // With $mod and $mode both set, the text `$mode` matches both names, and the longer one
        // must win. A name that is not set stays as written.
        if (text.compare(at, name.size(), name) == 0 && name.size() > best.size()) best = name;
      }
      if (!best.empty()) text.replace(at, best.size(), variables_.at(best));
    }
    if (!text.empty() && text[0] == '~') {
      const char* home = std::getenv("HOME");
      text.replace(0, 1, home != nullptr ? home : "");
    }
    return text;
  }

  void Include(const std::string& pattern, const std::string& folder, int depth) {
    std::string path = pattern;
    if (path.empty()) return;
    if (path[0] != '/') {
      if (folder.empty()) return;
      path = folder + "/" + path;
    }
    // Zeroed so that globfree below is also valid after a failed glob. A pattern that matches
    // nothing simply adds nothing.
    glob_t found{};
    if (::glob(path.c_str(), 0, nullptr, &found) == 0) {
      for (std::size_t i = 0; i < found.gl_pathc; ++i) {
        const std::string file = found.gl_pathv[i];
        std::ifstream in(file);
        if (!in) continue;
        std::stringstream text;
        text << in.rdbuf();
        // Relative includes in that file start from its own folder, not from that of the file that
        // included it.
        ReadText(text.str(), file.substr(0, file.rfind('/')), depth + 1);
      }
    }
    ::globfree(&found);
  }

  std::map<std::string, std::string> variables_;
  std::vector<Block> blocks_;
  // One flag is enough: binding blocks open only at the top level, so two are never open at once.
  bool blockToCode_ = false;
};

}  // namespace

std::optional<Chord> ParseChord(std::string_view text, bool codes) {
  Chord chord;
  const std::vector<std::string> tokens = Split(text, '+');
  // All tokens but the last must be modifiers: with `codes`, "Mod1+Ctrl+38" gives modifiers 0x08 |
  // 0x04 = 0x0c and key 38.
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::uint32_t bit = ModifierOf(tokens[i]);
    if (bit == 0) return std::nullopt;
    chord.modifiers |= bit;
  }
  const std::string& key = tokens.back();
  if (codes) {
    unsigned code = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), code);
    // The whole token must be a number from 1 to 255, so "38x", "0" and "256" name no key.
    if (error != std::errc() || end != key.data() + key.size() || code == 0 || code > 255) {
      return std::nullopt;
    }
    chord.key = code;
    return chord;
  }
  // As sway reads them: keysym names in any case.
  chord.key = xkb_keysym_from_name(key.c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (chord.key == XKB_KEY_NoSymbol) return std::nullopt;
  return chord;
}

UserBindings ReadUserBindings(std::string_view text, const std::string& path) {
  Reader reader;
  const std::size_t slash = path.rfind('/');
  reader.ReadText(text, slash == std::string::npos ? "" : path.substr(0, slash), 0);
  return reader.result;
}

std::string SwayConfigPath(const std::string& swaySocket) {
  // sway-ipc.<uid>.<pid>.sock
  const std::size_t name = swaySocket.rfind('/') + 1;
  // "sway-ipc.1000.4242.sock" gives four parts, with the pid 4242 at index 2. A path without a
  // slash works too, since npos + 1 is 0. With another number of parts, only the usual places are
  // tried.
  const std::vector<std::string> parts = Split(std::string_view(swaySocket).substr(name), '.');
  if (parts.size() == 4) {
    std::ifstream cmdline("/proc/" + parts[2] + "/cmdline");
    std::string all((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    const std::vector<std::string> args = Split(all, '\0');
    // The arguments in cmdline end in NUL bytes. The search skips the program's name and stops one
    // short of the end, so that args[i + 1] exists.
    for (std::size_t i = 1; i + 1 < args.size(); ++i) {
      if (args[i] == "-c" || args[i] == "--config") return args[i + 1];
    }
  }
  std::vector<std::string> candidates;
  const char* home = std::getenv("HOME");
  const char* configHome = std::getenv("XDG_CONFIG_HOME");
  // A set XDG_CONFIG_HOME replaces ~/.config and is not tried in addition to it.
  if (configHome != nullptr && *configHome != '\0') {
    candidates.push_back(std::string(configHome) + "/sway/config");
  } else if (home != nullptr) {
    candidates.push_back(std::string(home) + "/.config/sway/config");
  }
  if (home != nullptr) candidates.push_back(std::string(home) + "/.sway/config");
  candidates.push_back("/etc/sway/config");
  for (const std::string& candidate : candidates) {
    if (access(candidate.c_str(), R_OK) == 0) return candidate;
  }
  return "";
}

}  // namespace quarvel::platform::input
