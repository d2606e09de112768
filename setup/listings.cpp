/*
 * Prints the three listings to context.out without changing the definitions. ListDefinitions
 * builds each key's line in BindingLine from fixed-width parts, then adds the named toggle places
 * and the three settings. ListKeywords and ListKeyNames walk the function table and the loaded key
 * names. Descriptions come from context.resources and names from context.keyNames, so LoadKeyNames
 * has to run before a listing.
 */
#include "setup/listings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/system/modules.h"
#include "setup/console.h"
#include "setup/control_escapes.h"

namespace quarvel::setup {

namespace {

using engine::DefinitionSet;

constexpr pm::ULONG kDescriptionFirstId = 5000;
constexpr std::size_t kListingLineBytes = 256;
constexpr std::size_t kKeywordDescriptionBytes = 32;
constexpr int kNameColumnWidth = 20;

std::string NameText(const engine::NameField& field) {
  return {field.data(), ::strnlen(field.data(), field.size())};
}

// Appends description `code`, cut to the room a line of kListingLineBytes has left.
void AppendDescription(SetupContext& context, std::string& line, int code) {
  char description[kListingLineBytes];
  // Room is what remains of 256: a line of 50 bytes leaves 206. The floor of 1 keeps the unsigned
  // subtraction from wrapping on a long line, and room never exceeds the buffer.
  const std::size_t room = line.size() < kListingLineBytes ? kListingLineBytes - line.size() : 1;
  platform::WinLoadString(0, context.resources, kDescriptionFirstId + static_cast<pm::ULONG>(code),
                          static_cast<pm::LONG>(room), description);
  line += description;
}

// "  <name padded or cut to 20>"; a key whose name was not loaded shows blanks.
std::string LineStart(const SetupContext& context, int key) {
  const std::string* name = context.keyNames.Name(key);
  char start[32];
  // The precision cuts what the width alone would let through, so the text is 22 bytes plus a NUL
  // and fits the buffer.
  std::snprintf(start, sizeof start, "  %-*.*s", kNameColumnWidth, kNameColumnWidth,
                name == nullptr ? "" : name->c_str());
  return start;
}

// The two flag columns, then a blank: the target starts in column 36 on every line.
std::string FlagColumns(const DefinitionSet& set, int flagIndex) {
  // The widths are 1 + 6 + 1 + 4 + 1 = 13; after the 22 characters of LineStart that makes 35. An
  // unset flag must print as many blanks as its word has characters.
  const auto index = static_cast<std::size_t>(flagIndex);
  return std::string(" ") + (set.exacflag[index] != 0 ? "/Exact" : "      ") + " " +
         (set.sessflag[index] != 0 ? "/Max" : "    ") + " ";
}

std::string BindingLine(SetupContext& context, int key, engine::BindingCode code) {
  const DefinitionSet& set = context.definitions;
  std::string line = LineStart(context, key);
  // Session codes must be handled before the keyword lookup below, because they stand for slots
  // and not for entries of the function table.
  if (engine::IsSessionBinding(code)) {
    const int slot = engine::SessionSlotOf(code);
    line += FlagColumns(set, engine::SessionFlagIndex(slot));
    // Escaping keeps a control character from breaking the line: a tab in a name prints as \09,
    // which UnescapeControls turns back into a tab.
    line += "\"" + EscapeControls(NameText(set.sessname[static_cast<std::size_t>(slot)])) + "\"\n";
    return line;
  }
  if (code >= engine::TOGFOR && code <= engine::TOGRES) {
    line += FlagColumns(set, engine::kRingFlagIndex);
  } else {
    // As wide as FlagColumns, so keywords line up whether or not the function has flags.
    line += std::string(13, ' ');
  }
  // The code is used directly as the index, so it must be below kFunctionCount.
  line += engine::kFunctionKeywords[code];
  line += " ** ";
  AppendDescription(context, line, code);
  line += '\n';
  return line;
}

// The sign ends the option word, where ReadOptionWord looks for a minus: /Skip- reads as negated
// and turns the setting off, /Skip+ turns it on.
const char* Sign(std::uint32_t setting) { return setting != 0 ? "+" : "-"; }
const char* OnOff(std::uint32_t setting) { return setting != 0 ? "ON" : "OFF"; }

}  // namespace

void ListDefinitions(SetupContext& context) {
  const DefinitionSet& set = context.definitions;
  Say(context, "* Key Definitions:\n");
  for (int key = 0; key < engine::kKeyCount; ++key) {
    const engine::BindingCode code = set.defs[static_cast<std::size_t>(key)];
    if (code == engine::NOTHING) continue;
    // Names may hold percent signs: the line is written as it stands.
    std::fputs(BindingLine(context, key, code).c_str(), context.out);
  }

  bool anyToggle = false;
  // Looks through all places first, so the heading appears only when at least one has a name.
  for (const engine::NameField& name : set.togname) anyToggle = anyToggle || name[0] != '\0';
  if (anyToggle) {
    Say(context, "\n* Toggle Sessions:\n");
    for (int place = 1; place <= engine::kToggleSlots; ++place) {
      const engine::NameField& name = set.togname[static_cast<std::size_t>(place - 1)];
      if (name[0] == '\0') continue;
      // Two digits are required for reading back: place 7 prints as toggle07, the form
      // TogglePlaceOf accepts.
      Say(context, "  toggle%.2d    \"%s\"\n", place, EscapeControls(NameText(name)).c_str());
    }
  }
  // Always listed, so that a saved listing read back restores the settings too.
  Say(context, "/Skip%s *minimized is %s.\n", Sign(set.skipflag), OnOff(set.skipflag));
  Say(context, "/Loop%s *through all is %s.\n", Sign(set.loopflag), OnOff(set.loopflag));
  Say(context, "/Hidden%s *session bypass is %s.\n", Sign(set.skiphide), OnOff(set.skiphide));
}

void ListKeywords(SetupContext& context) {
  Say(context, "\nFunction Names:\n");
  for (int code = 0; code < engine::kFunctionCount; ++code) {
    char description[kKeywordDescriptionBytes];
    platform::WinLoadString(0, context.resources, kDescriptionFirstId + static_cast<pm::ULONG>(code),
                            sizeof description, description);
    const std::string keyword(engine::kFunctionKeywords[static_cast<std::size_t>(code)]);
    // Keywords are padded or cut to 12 characters to keep the dashes in one column.
    Say(context, "  %-12.12s  -  %s\n", keyword.c_str(), description);
  }
  Say(context, "\nToggle Keywords:\n");
  for (int place = 1; place <= engine::kToggleSlots; ++place) Say(context, "  toggle%.2d\n", place);
}

void ListKeyNames(SetupContext& context) {
  Say(context, "\nKey Names:\n");
  for (int key = 0; key < engine::kKeyCount; ++key) {
    const std::string* name = context.keyNames.Name(key);
    // Loading stops at the first missing name, so later keys may have none; they are left out, as
    // are empty names.
    if (name != nullptr && !name->empty()) Say(context, "  %s\n", name->c_str());
  }
}

}  // namespace quarvel::setup
