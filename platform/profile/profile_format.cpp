/*
 * Turns profile text into items and items back into text. The parser works line by line, carrying
 * the current section forward, and decodes each value into the exact bytes it stands for. A line
 * that cannot be read is counted as an error and skipped, and reading goes on. Items remember the
 * order in which they were first set, and the serializer follows it, so reading and rewriting a
 * profile keeps the order of sections and keys but drops comments.
 */
#include "platform/profile/profile_format.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

namespace quarvel::platform::profile {

namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr bool IsControl(char c) {
  // Where char is signed, bytes from 0x80 up are negative and would pass as below 0x20; the cast
  // keeps them from counting as control characters.
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

constexpr bool IsPrintableAscii(char c) { return c >= 0x20 && c <= 0x7E; }

// Bytes that quoted text holds as they are.
constexpr bool IsPlainText(char c) { return IsPrintableAscii(c) && c != '"' && c != '\\'; }

// The high half goes first, so 0x4A becomes "4a". Without the cast a negative char would index
// outside the digits.
void AppendHexByte(std::string& out, char c) {
  static constexpr char kHexDigits[] = "0123456789abcdef";
  const auto byte = static_cast<unsigned char>(c);
  out += kHexDigits[byte >> 4];
  out += kHexDigits[byte & 0xF];
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A piece of the file as a message may show it: printable ASCII as it is, every other byte
// as \xHH (so that garbage cannot send control sequences to the terminal), long pieces cut.
std::string Shown(std::string_view s, std::size_t maxShown = 64) {
  std::string out;
  // The limit counts bytes of the input, not of the output: 64 unprintable bytes become 256
  // characters before the cut.
  for (std::size_t i = 0; i < s.size() && i < maxShown; ++i) {
    if (IsPrintableAscii(s[i])) {
      out += s[i];
    } else {
      out += "\\x";
      AppendHexByte(out, s[i]);
    }
  }
  if (s.size() > maxShown) out += "...";
  return out;
}

// Testing the ends for a space is enough, because a tab is a control character and is refused
// anywhere in the name. The test for an empty name must come first, as front() and back() need a
// character.
bool HasNoControlOrOuterBlank(std::string_view name) {
  return !name.empty() && name.front() != ' ' && name.back() != ' ' &&
         std::none_of(name.begin(), name.end(), IsControl);
}

// The quoted form fits a block of printable ASCII text (tabs and line ends included, as
// escapes) followed by exactly one NUL.
bool FitsQuotedForm(std::string_view block) {
  // An empty block has no NUL and so goes to hex as x'', while a block of a single NUL fits and is
  // written as "". The two stay distinct when read back.
  if (block.empty() || block.back() != '\0') return false;
  block.remove_suffix(1);
  // A second NUL is not printable, so a block with a NUL inside its text goes to hex too.
  return std::all_of(block.begin(), block.end(), [](char c) {
    return IsPrintableAscii(c) || c == '\n' || c == '\t' || c == '\r';
  });
}

void AppendValue(std::string& out, std::string_view block) {
  if (FitsQuotedForm(block)) {
    // The reader adds this NUL back at the closing quote, so it is not written.
    block.remove_suffix(1);
    out += '"';
    for (char c : block) {
      switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c; break;
      }
    }
    out += '"';
    return;
  }
  out += "x'";
  for (char c : block) AppendHexByte(out, c);
  out += '\'';
}

std::string TooLarge() { return "value of more than " + std::to_string(kMaxValueBytes) + " bytes"; }

// Decodes `"text"`; on failure returns false with `error` saying what is wrong.
bool DecodeQuoted(std::string_view text, std::string& block, std::string& error) {
  // Starts at 1 because DecodeValue has already seen the opening quote.
  for (std::size_t i = 1; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      if (i + 1 != text.size()) {
        error = "text after the closing quote";
        return false;
      }
      block += '\0';
      return true;
    }
    // The implied NUL must fit too.
    if (block.size() + 1 >= kMaxValueBytes) {
      // Text may fill at most kMaxValueBytes - 1 bytes, so that with its NUL the block is exactly
      // at the limit.
      error = TooLarge();
      return false;
    }
    if (IsPlainText(c)) {
      block += c;
      continue;
    }
    // A raw tab or a byte outside ASCII ends up here; quoted text can hold them only as \t or
    // \xHH.
    if (c != '\\') {
      error = "unescaped character \"" + Shown(text.substr(i, 1)) + "\"";
      return false;
    }
    if (i + 1 == text.size()) break;  // a backslash at the end of the line: unterminated
    const char escape = text[++i];
    switch (escape) {
      case '\\': block += '\\'; break;
      case '"': block += '"'; break;
      case 'n': block += '\n'; break;
      case 't': block += '\t'; break;
      case 'r': block += '\r'; break;
      case 'x': {
        // i stands on the x. A digit missing at the end of the line counts as -1, like a wrong
        // one, so nothing is read past the text. For \x41 the result is 4 * 16 + 1 = 65, the
        // letter A.
        const int high = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
        const int low = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
        if (high < 0 || low < 0) {
          error = "bad escape \"\\" + Shown(text.substr(i, 3)) + "\"";
          return false;
        }
        block += static_cast<char>(high * 16 + low);
        // Moves to the second digit; the loop's own step then goes past it.
        i += 2;
        break;
      }
      default: error = "bad escape \"\\" + Shown(text.substr(i, 1)) + "\""; return false;
    }
  }
  error = "unterminated text";
  return false;
}

// Decodes `x'hex'`; on failure returns false with `error` saying what is wrong.
bool DecodeHex(std::string_view text, std::string& block, std::string& error) {
  // The search starts behind the opening quote at index 1, which it would otherwise find as the
  // closing one.
  const std::size_t close = text.find('\'', 2);
  if (close == std::string_view::npos) {
    error = "unterminated hex";
    return false;
  }
  if (close + 1 != text.size()) {
    error = "text after the closing quote";
    return false;
  }
  const std::string_view digits = text.substr(2, close - 2);
  // The division rounds down, so one digit too many passes here and is caught below as an odd
  // number.
  if (digits.size() / 2 > kMaxValueBytes) {
    error = TooLarge();
    return false;
  }
  const auto bad =
      std::find_if(digits.begin(), digits.end(), [](char c) { return HexValue(c) < 0; });
  if (bad != digits.end()) {
    error = "bad hex digit \"" + Shown(std::string_view(&*bad, 1)) + "\"";
    return false;
  }
  if (digits.size() % 2 != 0) {
    error = "odd number of hex digits";
    return false;
  }
  block.reserve(digits.size() / 2);
  // Every digit has been checked and their number is even, so HexValue cannot return -1 and i + 1
  // stays in range.
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    block += static_cast<char>(HexValue(digits[i]) * 16 + HexValue(digits[i + 1]));
  }
  return true;
}

bool DecodeValue(std::string_view text, std::string& block, std::string& error) {
  if (text.empty()) {
    error = "missing value";
    return false;
  }
  if (text.front() == '"') return DecodeQuoted(text, block, error);
  if (text.size() >= 2 && text[0] == 'x' && text[1] == '\'') return DecodeHex(text, block, error);
  error = "value neither \"text\" nor x'hex'";
  return false;
}

// Holds the state of a single pass. Run moves the result out at the end, so each text needs a new
// Parser.
class Parser {
 public:
  ParseResult Run(std::string_view text) {
    if (text.size() > kMaxFileBytes) return TooLargeFile();
    std::size_t lineNumber = 0;
    while (!text.empty()) {
      ++lineNumber;
      const std::size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      // The last line may have no line end. Then end is npos, and end + 1 would wrap to 0, remove
      // nothing and loop forever.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      // Trim removes only spaces and tabs, so the \r of a CRLF line end must go here, or it would
      // count as text after the closing quote.
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      ParseLine(lineNumber, Trim(line));
    }
    return std::move(result_);
  }

 private:
  enum class Section { kNone, kUnreadable, kReadable };

  void ParseLine(std::size_t number, std::string_view line) {
    // Comments are recognized only at the start of a line; one behind a quoted value is an error,
    // as text after the closing quote.
    if (line.empty() || line.front() == ';' || line.front() == '#') return;
    if (line.front() == '[') {
      ParseSection(number, line);
      return;
    }
    // The first "=" splits the line, so a value may contain others but a key name may not.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      Report(number, "not a section, a key or a comment: \"" + Shown(line) + "\"");
      return;
    }
    ParseKey(number, Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
  }

  void ParseSection(std::size_t number, std::string_view line) {
    section_ = Section::kUnreadable;  // until the line proves readable
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) {
      Report(number, "section line without \"]\": \"" + Shown(line) + "\"");
      return;
    }
    if (close + 1 != line.size()) {
      Report(number, "text after \"]\": \"" + Shown(line) + "\"");
      return;
    }
    const std::string_view name = line.substr(1, close - 1);
    if (!IsValidApplicationName(name)) {
      Report(number, "bad application name \"" + Shown(name) + "\"");
      return;
    }
    // A section name may come again later in the file; its keys then join the earlier ones, and a
    // key found in both places is a duplicate.
    app_.assign(name);
    section_ = Section::kReadable;
  }

  void ParseKey(std::size_t number, std::string_view key, std::string_view valueText) {
    // The keys of an unreadable section are skipped quietly: its line was reported, and
    // they must not land in the section before it.
    if (section_ == Section::kUnreadable) return;
    if (section_ == Section::kNone) {
      Report(number, "key line before any [application] section");
      return;
    }
    if (!IsValidKeyName(key)) {
      Report(number, "bad key name \"" + Shown(key) + "\" in [" + Shown(app_) + "]");
      return;
    }
    // Names hold no control characters, so the line end keeps the pairs apart: "a" with "bc"
    // cannot be taken for "ab" with "c".
    std::string seenName = app_ + '\n' + std::string(key);
    // No copy of a duplicated key survives. The second copy is found among the items, erases the
    // first and marks the name; a third is found through the mark.
    if (unusable_.count(seenName) != 0 || result_.items.Find(app_, key) != nullptr) {
      Report(number, "duplicate key \"" + Shown(key) + "\" in [" + Shown(app_) + "]");
      result_.items.Erase(app_, key);
      unusable_.insert(std::move(seenName));
      return;
    }
    std::string block;
    std::string error;
    if (DecodeValue(valueText, block, error)) {
      result_.items.Set(app_, key, std::move(block));
      return;
    }
    Report(number, error + " for key \"" + Shown(key) + "\" in [" + Shown(app_) + "]");
    // A later copy of the key still counts as a duplicate of this one.
    unusable_.insert(std::move(seenName));
  }

  void Report(std::size_t line, std::string message) {
    // Counts errors beyond the stored ones too, so FormatDiagnostics can tell how many it leaves
    // out.
    ++result_.errorCount;
    if (result_.diagnostics.size() < kMaxReportedDiagnostics) {
      result_.diagnostics.push_back({line, std::move(message)});
    }
  }

  ParseResult result_;
  Section section_ = Section::kNone;
  std::string app_;
  // "app\nkey" of keys seen but not readable: duplicated or with an unreadable value.
  std::unordered_set<std::string> unusable_;
};

}  // namespace

// The parser ends a section name at the first "]", so a name containing one could not be read
// back.
bool IsValidApplicationName(std::string_view name) {
  return HasNoControlOrOuterBlank(name) && name.find(']') == std::string_view::npos;
}

// A line starting with "[", ";" or "#" would be read as a section or a comment instead of a key.
bool IsValidKeyName(std::string_view name) {
  return HasNoControlOrOuterBlank(name) && name.find('=') == std::string_view::npos &&
         name.front() != '[' && name.front() != ';' && name.front() != '#';
}

// The pointer leads into the store, so it must not be kept across a change to the items.
const std::string* ProfileItems::Find(std::string_view app, std::string_view key) const {
  const auto a = apps_.find(app);
  if (a == apps_.end()) return nullptr;
  const auto k = a->second.keys.find(key);
  return k == a->second.keys.end() ? nullptr : &k->second.value;
}

// Setting an existing key replaces its value but keeps its place: with x and y set in turn,
// setting x again leaves it before y. Applications and keys draw on one counter, which is enough
// because order is compared only among applications or within one of them.
void ProfileItems::Set(std::string_view app, std::string_view key, std::string value) {
  auto a = apps_.find(app);
  if (a == apps_.end()) a = apps_.emplace(std::string(app), App{nextOrder_++, {}}).first;
  auto& keys = a->second.keys;
  if (const auto k = keys.find(key); k != keys.end()) {
    k->second.value = std::move(value);
  } else {
    keys.emplace(std::string(key), Key{nextOrder_++, std::move(value)});
  }
}

// Keys already present keep their places, and new ones follow in the order they have in other.
void ProfileItems::SetAll(const ProfileItems& other) {
  for (const ItemView& item : other.Ordered()) Set(item.app, item.key, std::string(item.value));
}

void ProfileItems::Erase(std::string_view app, std::string_view key) {
  const auto a = apps_.find(app);
  if (a == apps_.end()) return;
  if (const auto k = a->second.keys.find(key); k != a->second.keys.end()) a->second.keys.erase(k);
  // An application without keys is dropped, so no bare section is written; if it is set again
  // later, it goes to the end.
  if (a->second.keys.empty()) apps_.erase(a);
}

// Sorts pointers to the entries by their order numbers, first the applications and then the keys
// of each, so the items of one application come out together.
std::vector<ItemView> ProfileItems::Ordered() const {
  std::vector<const std::pair<const std::string, App>*> apps;
  apps.reserve(apps_.size());
  for (const auto& entry : apps_) apps.push_back(&entry);
  std::sort(apps.begin(), apps.end(),
            [](const auto* a, const auto* b) { return a->second.order < b->second.order; });

  std::vector<ItemView> items;
  std::vector<const std::pair<const std::string, Key>*> keys;
  for (const auto* app : apps) {
    keys.clear();
    for (const auto& entry : app->second.keys) keys.push_back(&entry);
    std::sort(keys.begin(), keys.end(),
              [](const auto* a, const auto* b) { return a->second.order < b->second.order; });
    for (const auto* key : keys) items.push_back({app->first, key->first, key->second.value});
  }
  return items;
}

// Order counts: the same items set in a different order are not equal. The order numbers
// themselves are not compared, so gaps left by erased items make no difference.
bool operator==(const ProfileItems& a, const ProfileItems& b) {
  const std::vector<ItemView> left = a.Ordered();
  const std::vector<ItemView> right = b.Ordered();
  return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                    [](const ItemView& x, const ItemView& y) {
                      return x.app == y.app && x.key == y.key && x.value == y.value;
                    });
}

ParseResult ParseProfile(std::string_view text) { return Parser().Run(text); }

ParseResult TooLargeFile() {
  ParseResult result;
  result.errorCount = 1;
  result.diagnostics.push_back(
      {0, "file is larger than " + std::to_string(kMaxFileBytes) + " bytes; nothing read"});
  return result;
}

// Names are written as they are, without escapes, so they must already satisfy
// IsValidApplicationName and IsValidKeyName for the text to be read back as the same items.
std::string SerializeProfile(const ProfileItems& items) {
  std::string out;
  std::string_view app;
  bool first = true;
  for (const ItemView& item : items.Ordered()) {
    // A change of name is enough to start a section, because Ordered keeps an application's keys
    // together. The blank line goes only between sections.
    if (first || item.app != app) {
      if (!first) out += '\n';
      out += '[';
      out += item.app;
      out += "]\n";
      app = item.app;
      first = false;
    }
    out += item.key;
    out += " = ";
    AppendValue(out, item.value);
    out += '\n';
  }
  return out;
}

std::string FormatDiagnostics(std::string_view fileName, const ParseResult& result) {
  // A path can hold control characters too, so it is made printable like the rest, with a limit
  // high enough to leave ordinary paths uncut.
  const std::string file = Shown(fileName, 4096);
  std::string out;
  for (const Diagnostic& diagnostic : result.diagnostics) {
    out += "quarvel: " + file;
    if (diagnostic.line != 0) out += ':' + std::to_string(diagnostic.line);
    out += ": " + diagnostic.message + '\n';
  }
  if (result.errorCount > result.diagnostics.size()) {
    out += "quarvel: " + file + ": " +
           std::to_string(result.errorCount - result.diagnostics.size()) +
           " further errors not shown\n";
  }
  return out;
}

}  // namespace quarvel::platform::profile
