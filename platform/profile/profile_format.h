// The text form of a profile file, as pure functions (no file access), so that the reader
// can be fuzzed and tested on strings.
//
//   ; a comment           (so is a line starting with #; blank lines are ignored)
//   [HotKey]              one section per application
//   defs = x'0001ff'      a key and its block of bytes in hex (x'' is the empty block)
//   title = "abc"         printable ASCII text ending in exactly one NUL: the four bytes a b c NUL
//
// Quoted text takes the escapes \\ \" \n \t \r and \xHH. Lines end in LF; a CR before the LF
// is tolerated on reading. Every block round-trips exactly: parsing the serialised items
// gives back the same items in the same order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel::platform::profile {

// The largest block one key can hold (1 MiB); larger ones are refused on writing and reading.
inline constexpr std::size_t kMaxValueBytes = std::size_t{1} << 20;

// A larger file (64 MiB) is refused as a whole; the store never writes one.
inline constexpr std::size_t kMaxFileBytes = std::size_t{64} << 20;

// Errors reported per file; the rest are counted in one closing line.
inline constexpr std::size_t kMaxReportedDiagnostics = 20;

// An application name is non-empty, has no control characters, no leading or trailing
// blank and no ']' (it would end the section line).
bool IsValidApplicationName(std::string_view name);

// A key name is non-empty, has no control characters, no leading or trailing blank and no
// '='; it cannot start with '[', ';' or '#', since such a line reads as a section or a
// comment.
bool IsValidKeyName(std::string_view name);

// One item as ProfileItems::Ordered lists it; the views point into the ProfileItems.
struct ItemView {
  std::string_view app;
  std::string_view key;
  std::string_view value;
};

// The items of one profile. Applications keep the order in which they were first added,
// keys within an application likewise; replacing a value keeps the key's place. An
// application exists only while it holds a key. Names are not checked here: callers add
// only names that pass IsValidApplicationName and IsValidKeyName.
class ProfileItems {
 public:
  // The value of (app, key), or null when there is none. Valid until the item changes.
  const std::string* Find(std::string_view app, std::string_view key) const;

  void Set(std::string_view app, std::string_view key, std::string value);

  // Sets every item of `other`, in its order.
  void SetAll(const ProfileItems& other);

  void Erase(std::string_view app, std::string_view key);

  bool empty() const { return apps_.empty(); }

  // All items, grouped by application, in order.
  std::vector<ItemView> Ordered() const;

  // The same items in the same order.
  friend bool operator==(const ProfileItems& a, const ProfileItems& b);

 private:
  struct Key {
    std::uint64_t order;
    std::string value;
  };
  struct App {
    std::uint64_t order;
    std::map<std::string, Key, std::less<>> keys;
  };
  std::map<std::string, App, std::less<>> apps_;
  std::uint64_t nextOrder_ = 0;
};

// An error found while reading; line 0 stands for the file as a whole.
struct Diagnostic {
  std::size_t line;
  std::string message;
};

struct ParseResult {
  ProfileItems items;                   // every item that could be read
  std::vector<Diagnostic> diagnostics;  // the first kMaxReportedDiagnostics errors
  std::size_t errorCount = 0;           // all errors, reported or not
};

// Reads a profile text. An item that cannot be read is missing from the result; a key
// that occurs twice in one application is missing altogether. Never fails as a whole
// except for a text over kMaxFileBytes, which gives no items.
ParseResult ParseProfile(std::string_view text);

// What a file over kMaxFileBytes gives: no items and the one error that says so.
ParseResult TooLargeFile();

// The text of `items`; ParseProfile of it gives back `items` with no errors. The same
// items in the same order always give the same text.
std::string SerializeProfile(const ProfileItems& items);

// The errors of `result` as lines for standard error,
// "quarvel: <file>:<line>: <message>\n", followed by one line counting the errors not shown.
// Empty when there were none.
std::string FormatDiagnostics(std::string_view fileName, const ParseResult& result);

}  // namespace quarvel::platform::profile
