/*
 * Converts between the NUL-separated block of a profile entry and lists of argument vectors, and
 * fetches such entries from the profile. ConfiguredCommandsOrProblem does the reading and hands
 * the bytes to ParseCommands; ConfiguredCommands wraps it and answers any reported problem with
 * the defaults.
 */
#include "platform/system/commands/command_line.h"

#include "platform/profile/profile.h"

namespace quarvel::platform {

namespace {

constexpr const char* kPlatformApp = "Platform";
constexpr pm::ULONG kMostBytes = 64 * 1024;  // a command line longer than this is not one

}  // namespace

Alternatives ParseCommands(std::string_view block) {
  Alternatives alternatives;
  Command current;
  std::size_t start = 0;
  while (start < block.size()) {
    std::size_t end = block.find('\0', start);
    if (end == std::string_view::npos) end = block.size();
    const std::string_view argument = block.substr(start, end - start);
    if (argument.empty()) {
      if (!current.empty()) alternatives.push_back(std::move(current));
      // A moved-from vector has unspecified content, so this clear is what makes it empty for the
      // next command.
      current.clear();
    } else {
      current.emplace_back(argument);
    }
    start = end + 1;
  }
  // A block that ends right after its last argument's NUL has no empty argument to close the
  // command, so the loop leaves it in `current`.
  if (!current.empty()) alternatives.push_back(std::move(current));
  return alternatives;
}

std::string FormatCommands(const Alternatives& alternatives) {
  std::string block;
  for (std::size_t i = 0; i < alternatives.size(); ++i) {
    if (i > 0) block.push_back('\0');
    for (const std::string& argument : alternatives[i]) {
      block += argument;
      block.push_back('\0');
    }
  }
  return block;
}

Alternatives ConfiguredCommands(const char* key, const Alternatives& defaults) {
  std::string problem;
  Alternatives configured = ConfiguredCommandsOrProblem(key, defaults, problem);
  return problem.empty() ? configured : defaults;
}

Alternatives ConfiguredCommandsOrProblem(const char* key, const Alternatives& defaults,
                                         std::string& problem) {
  problem.clear();
  const std::string setting = std::string(key) + " in the " + kPlatformApp + " settings";
  pm::ULONG length = 0;
  // Without a buffer the call serves to learn the length, which is checked before anything is
  // allocated. Failure here counts as an absent key, not as a problem.
  if (PrfQueryProfileData(HINI_PROFILE, kPlatformApp, key, nullptr, &length) == pm::kFalse)
    return defaults;
  if (length > kMostBytes) {
    problem = setting + " is longer than " + std::to_string(kMostBytes) + " bytes";
    return {};
  }
  std::string block(length, '\0');
  if (length > 0 &&
      PrfQueryProfileData(HINI_PROFILE, kPlatformApp, key, block.data(), &length) == pm::kFalse) {
    problem = setting + " cannot be read";
    return {};
  }
  block.resize(length);
  Alternatives configured = ParseCommands(block);
  if (configured.empty()) problem = setting + " names no command";
  return configured;
}

}  // namespace quarvel::platform
