#include "platform/input/sway/sway_chords.h"

#include <xkbcommon/xkbcommon.h>

#include <cctype>
#include <sstream>
#include <vector>

#include "platform/input/scan_codes.h"

namespace quarvel::platform::input {

namespace {

constexpr std::uint8_t kKeycodeOffset = 8;  // XKB keycode = evdev code + 8

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

// The modifier bit a bindsym token names, 0 for a token that is no modifier.
std::uint32_t ModifierOf(std::string_view token) {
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

}  // namespace

struct ChordNames::Keymap {
  xkb_context* context = nullptr;
  xkb_keymap* keymap = nullptr;
  ~Keymap() {
    if (keymap != nullptr) xkb_keymap_unref(keymap);
    if (context != nullptr) xkb_context_unref(context);
  }
};

std::unique_ptr<ChordNames> ChordNames::Create() {
  auto keymap = std::make_unique<Keymap>();
  keymap->context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
  if (keymap->context == nullptr) return nullptr;
  // Null names: the XKB_DEFAULT_* variables, else the library's defaults (us).
  keymap->keymap = xkb_keymap_new_from_names(keymap->context, nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS);
  if (keymap->keymap == nullptr) return nullptr;
  return std::unique_ptr<ChordNames>(new ChordNames(std::move(keymap)));
}

ChordNames::ChordNames(std::unique_ptr<Keymap> keymap) : keymap_(std::move(keymap)) {}
ChordNames::~ChordNames() = default;

std::uint32_t ChordNames::KeysymOf(std::uint8_t scanCode) const {
  const ScanKey* key = FindScanKey(scanCode);
  if (key == nullptr) return XKB_KEY_NoSymbol;
  const xkb_keysym_t* syms = nullptr;
  const int count = xkb_keymap_key_get_syms_by_level(
      keymap_->keymap, static_cast<xkb_keycode_t>(key->evdevCode + kKeycodeOffset), 0, 0, &syms);
  return count > 0 ? syms[0] : XKB_KEY_NoSymbol;
}

Chord ChordNames::ChordOf(std::uint16_t keyCode) const {
  Chord chord;
  if ((keyCode & 0x01) != 0) chord.modifiers |= kChordAlt;
  if ((keyCode & 0x02) != 0) chord.modifiers |= kChordCtrl;
  if ((keyCode & 0x04) != 0) chord.modifiers |= kChordShift;
  chord.keysym = KeysymOf(static_cast<std::uint8_t>(keyCode >> 8));
  return chord;
}

std::string ChordNames::NameOf(std::uint16_t keyCode) const {
  const Chord chord = ChordOf(keyCode);
  if (chord.keysym == XKB_KEY_NoSymbol) return "";
  char name[64] = {};
  if (xkb_keysym_get_name(chord.keysym, name, sizeof name) <= 0) return "";
  std::string text;
  if ((chord.modifiers & kChordCtrl) != 0) text += "Ctrl+";
  if ((chord.modifiers & kChordAlt) != 0) text += "Mod1+";
  if ((chord.modifiers & kChordShift) != 0) text += "Shift+";
  return text + name;
}

std::optional<Chord> ParseChord(std::string_view text,
                                const std::map<std::string, std::string>& variables) {
  std::string expanded;
  for (const std::string& part : Split(text, '+')) {
    const auto variable = variables.find(part);
    if (!expanded.empty()) expanded += '+';
    expanded += variable != variables.end() ? variable->second : part;
  }
  Chord chord;
  const std::vector<std::string> tokens = Split(expanded, '+');
  for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
    const std::uint32_t bit = ModifierOf(tokens[i]);
    if (bit == 0) return std::nullopt;
    chord.modifiers |= bit;
  }
  // As sway reads them: keysym names in any case.
  chord.keysym = xkb_keysym_from_name(tokens.back().c_str(), XKB_KEYSYM_CASE_INSENSITIVE);
  if (chord.keysym == XKB_KEY_NoSymbol) return std::nullopt;
  return chord;
}

std::set<Chord> ConfiguredChords(std::string_view config) {
  std::map<std::string, std::string> variables;
  std::set<Chord> chords;
  int modeDepth = 0;  // bindings inside `mode "name" { }` blocks act only in that mode
  std::istringstream lines{std::string(config)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string command;
    if (!(words >> command) || command[0] == '#') continue;
    if (command == "mode" && line.find('{') != std::string::npos) {
      ++modeDepth;
      continue;
    }
    if (command == "}") {
      if (modeDepth > 0) --modeDepth;
      continue;
    }
    if (command == "set") {
      std::string name;
      std::string value;
      if (words >> name >> value) variables[name] = value;
      continue;
    }
    if (command != "bindsym" || modeDepth > 0) continue;
    std::string word;
    while (words >> word && word.rfind("--", 0) == 0) {
    }
    if (const std::optional<Chord> chord = ParseChord(word, variables)) chords.insert(*chord);
  }
  return chords;
}

}  // namespace quarvel::platform::input
