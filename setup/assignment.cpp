/*
 * Applies one assignment to the definitions in memory. AssignBinding prepares two upper-case forms
 * of the target word, then looks the key word up, first as a key name and then as a toggle place.
 * For a key, AssignToKey tries the target as a function keyword, then as a session name already
 * stored, and last puts it into a free session slot. Checks that can refuse come before the first
 * change, so a result of 0 leaves the definitions as they were.
 */
#include "setup/assignment.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "setup/console.h"
#include "setup/control_escapes.h"

namespace quarvel::setup {

namespace {

using engine::DefinitionSet;
using engine::NameField;

// Only a to z change; bytes of 128 and above pass through, whatever the locale.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void UpperInPlace(std::string& text) {
  for (char& c : text) c = UpperAscii(c);
}

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpperAscii(a[i]) != UpperAscii(b[i])) return false;
  }
  return true;
}

// The length is bounded by the field, so a name that fills it without a NUL is still read within
// bounds.
std::string_view NameOf(const NameField& field) {
  return {field.data(), ::strnlen(field.data(), field.size())};
}

// Stores `name` (at most kMaxNameLength bytes) and its NUL; the bytes after it stay.
void StoreName(NameField& field, const std::string& name) {
  std::memcpy(field.data(), name.c_str(), name.size() + 1);
}

// A keyword's position in the table is its binding code.
int FunctionCodeOf(std::string_view word) {
  for (int code = 0; code < engine::kFunctionCount; ++code) {
    if (EqualIgnoringCase(word, engine::kFunctionKeywords[static_cast<std::size_t>(code)])) {
      return code;
    }
  }
  return -1;
}

// toggle01 .. toggle32, exactly; the place number 1-32, or 0.
int TogglePlaceOf(std::string_view word) {
  // Case matters here, and both digits are needed: toggle07 gives 0 * 10 + 7 = 7, while toggle7,
  // toggle00 and toggle33 give 0.
  if (word.size() != 8 || word.substr(0, 6) != "toggle") return 0;
  if (word[6] < '0' || word[6] > '9' || word[7] < '0' || word[7] > '9') return 0;
  const int place = (word[6] - '0') * 10 + (word[7] - '0');
  return place >= 1 && place <= engine::kToggleSlots ? place : 0;
}

// With neither flag of a pair set, the stored value is kept.
void ApplyFlags(DefinitionSet& set, int flagIndex, const AssignFlags& flags) {
  auto& exact = set.exacflag[static_cast<std::size_t>(flagIndex)];
  auto& maximize = set.sessflag[static_cast<std::size_t>(flagIndex)];
  if (flags.setExact) exact = 1;
  if (flags.setPartial) exact = 0;
  if (flags.setMax) maximize = 1;
  if (flags.setNomax) maximize = 0;
}

bool IsToggleFunction(int code) { return code >= engine::TOGFOR && code <= engine::TOGRES; }

// The length is that of the unescaped name, where \09 counts as one byte; the message shows the
// word with its escapes still written out.
bool RefuseLongName(SetupContext& context, const std::string& name, const std::string& shown) {
  if (name.size() <= kMaxNameLength) return false;
  Say(context, "Error: Name longer than %zu characters: %s\n", kMaxNameLength, shown.c_str());
  return true;
}

int AssignToKey(SetupContext& context, int key, const std::string& target,
                const std::string& workingCopy, const AssignFlags& flags) {
  DefinitionSet& set = context.definitions;
  const std::string* keyNameText = context.keyNames.Name(key);
  const char* keyName = keyNameText == nullptr ? "" : keyNameText->c_str();
  auto& binding = set.defs[static_cast<std::size_t>(key)];

  // Function keywords are tried first, so a session whose name equals a keyword cannot be reached
  // by typing that name plainly.
  if (const int code = FunctionCodeOf(target); code >= 0) {
    Inform(context, "* Assigning function %s to key %s.\n", target.c_str(), keyName);
    binding = static_cast<engine::BindingCode>(code);
    // The toggle functions share one flag entry, so flags given for one key apply to them all.
    if (IsToggleFunction(code)) ApplyFlags(set, engine::kRingFlagIndex, flags);
    return 1;
  }
  if (RefuseLongName(context, workingCopy, target)) return 0;

  // The whole table is searched for a match before a free slot is taken; otherwise a free slot
  // ahead of the match would receive a duplicate.
  for (int slot = 0; slot < engine::kSessionSlots; ++slot) {
    if (!EqualIgnoringCase(workingCopy, NameOf(set.sessname[static_cast<std::size_t>(slot)]))) {
      continue;
    }
    Inform(context, "* Existing switch-to session %d - %s, assigned to key %s.\n", slot + 1,
           target.c_str(), keyName);
    binding = engine::SessionBinding(slot);
    ApplyFlags(set, engine::SessionFlagIndex(slot), flags);
    return 1;
  }
  for (int slot = 0; slot < engine::kSessionSlots; ++slot) {
    NameField& name = set.sessname[static_cast<std::size_t>(slot)];
    if (name[0] != '\0') continue;
    Inform(context, "* New switch-to session %d - %s, assigned to key %s.\n", slot + 1,
           target.c_str(), keyName);
    binding = engine::SessionBinding(slot);
    StoreName(name, workingCopy);
    ApplyFlags(set, engine::SessionFlagIndex(slot), flags);
    return 1;
  }
  Say(context, "Error: No session names available and no match found.\n");
  return 0;
}

}  // namespace

int AssignBinding(SetupContext& context, std::string_view keyWord, std::string_view targetWord,
                  const AssignFlags& flags) {
  std::string workingCopy = UnescapeControls(targetWord);
  // A name is text up to its first NUL; an escape such as \256 can produce one.
  if (const std::size_t end = workingCopy.find('\0'); end != std::string::npos) {
    workingCopy.resize(end);
  }
  std::string target(targetWord);
  // Upper-casing follows unescaping, so a letter written as an escape is folded too: \97 becomes
  // a, then A.
  UpperInPlace(workingCopy);
  UpperInPlace(target);

  if (const int key = context.keyNames.Find(keyWord); key >= 0) {
    return AssignToKey(context, key, target, workingCopy, flags);
  }
  if (const int place = TogglePlaceOf(keyWord); place > 0) {
    if (RefuseLongName(context, workingCopy, target)) return 0;
    Inform(context, "* Toggle session %d assigned name %s.\n", place, target.c_str());
    StoreName(context.definitions.togname[static_cast<std::size_t>(place - 1)], workingCopy);
    return 1;
  }
  return 0;
}

}  // namespace quarvel::setup
