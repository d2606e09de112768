#include "platform/input/sway/sway_commands.h"

#include <charconv>
#include <nlohmann/json.hpp>

#include "platform/input/key_capture.h"

namespace quarvel::platform::input {

namespace {

constexpr std::string_view kCommandPrefix = "nop quarvel:";

}  // namespace

// sway adds a binding to the mode in force, and a user may be in another mode when the
// windows change: the commands name the default mode, which they change without leaving
// the user's.
std::string BindCommand(std::string_view chord, int keyIndex) {
  return "mode default bindcode --no-repeat " + std::string(chord) + " " + std::string(kCommandPrefix) +
         std::to_string(keyIndex);
}

std::string UnbindCommand(std::string_view chord) {
  return "mode default unbindcode " + std::string(chord);
}

int BoundKeyOfEvent(std::string_view payload) {
  const nlohmann::json event = nlohmann::json::parse(payload, nullptr, false);
  if (!event.is_object() || event.value("change", "") != "run") return -1;
  const auto binding = event.find("binding");
  if (binding == event.end() || !binding->is_object()) return -1;
  const std::string command = binding->value("command", "");
  if (command.rfind(kCommandPrefix, 0) != 0) return -1;
  const std::string_view number = std::string_view(command).substr(kCommandPrefix.size());
  int index = -1;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), index);
  if (error != std::errc() || end != number.data() + number.size()) return -1;
  return index >= 0 && index < kBindableKeys ? index : -1;
}

}  // namespace quarvel::platform::input
