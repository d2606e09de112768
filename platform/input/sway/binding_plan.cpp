/*
 * Computes the sway commands that lead from the bindings held to a wanted set, and recognises the
 * events those bindings cause. Update compares the two sets key index by key index and records the
 * result as held before the commands have run, so a refusal must be followed by Rollback before
 * the next Update. The key index travels inside the bound command's text, from which
 * BoundKeyOfEvent reads it back.
 */
#include "platform/input/sway/binding_plan.h"

#include <charconv>
#include <nlohmann/json.hpp>

namespace quarvel::platform::input {

namespace {

constexpr std::string_view kCommandPrefix = "nop quarvel:";

}  // namespace

// The names are kept by reference and must outlive the plan.
BindingPlan::BindingPlan(const ChordNames& names, std::set<Chord> configured,
                         KeyNameLookup keyName)
    : names_(names), configured_(std::move(configured)), keyName_(std::move(keyName)) {}

std::string BindingPlan::Update(const BoundKeys& wanted, std::vector<std::string>& reports) {
  // One snapshot only: Rollback undoes the latest Update and no earlier one.
  before_ = held_;
  std::string commands;
  for (int i = 0; i < kBindableKeys; ++i) {
    const auto index = static_cast<std::size_t>(i);
    std::uint16_t want = wanted[index];
    if (want == held_[index]) continue;
    if (want != 0 && configured_.count(names_.ChordOf(want)) != 0) {
      // A wanted chord that is left to sway differs from the held one on each later Update too, so
      // this flag keeps the report from repeating. Rollback does not reset it.
      if (!reported_[index]) {
        reported_[index] = true;
        const std::string key = keyName_ ? keyName_(i) : std::string();
        reports.push_back((key.empty() ? "" : key + " ") + "(" + names_.NameOf(want) +
                          ") is bound by sway's own configuration and stays with it");
      }
      // From here the index counts as unwanted: a chord it still holds is unbound below, and with
      // none held there is nothing to do.
      want = 0;
      if (held_[index] == 0) continue;
    }
    // The old chord goes before the new one is bound, as one index holds at most one chord.
    if (held_[index] != 0) {
      if (!commands.empty()) commands += "; ";
      commands += "unbindsym " + names_.NameOf(held_[index]);
    }
    if (want != 0) {
      const std::string chord = names_.NameOf(want);
      if (chord.empty()) continue;  // the layout has no keysym for this key
      if (!commands.empty()) commands += "; ";
      commands += "bindsym --no-repeat " + chord + " " + std::string(kCommandPrefix) +
                  std::to_string(i);
    }
    held_[index] = want;
  }
  return commands;
}

void BindingPlan::Rollback() { held_ = before_; }

std::string BindingPlan::ReleaseAll() {
  std::string commands;
  for (std::uint16_t& code : held_) {
    if (code == 0) continue;
    if (!commands.empty()) commands += "; ";
    commands += "unbindsym " + names_.NameOf(code);
    code = 0;
  }
  return commands;
}

int BoundKeyOfEvent(std::string_view payload) {
  // Parsing without exceptions turns malformed text into a value that is not an object, which the
  // next test rejects.
  const nlohmann::json event = nlohmann::json::parse(payload, nullptr, false);
  if (!event.is_object() || event.value("change", "") != "run") return -1;
  const auto binding = event.find("binding");
  if (binding == event.end() || !binding->is_object()) return -1;
  const std::string command = binding->value("command", "");
  if (command.rfind(kCommandPrefix, 0) != 0) return -1;
  const std::string_view number = std::string_view(command).substr(kCommandPrefix.size());
  int index = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
  // The whole rest must be a number in range: "nop quarvel:12" gives 12, while "nop quarvel:12x"
  // and "nop quarvel:446" give -1.
  if (error != std::errc() || end != number.data() + number.size()) return -1;
  return index >= 0 && index < kBindableKeys ? index : -1;
}

}  // namespace quarvel::platform::input
