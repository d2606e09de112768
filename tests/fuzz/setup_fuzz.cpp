// Fuzzes the configurator's argument scan and text-file reader. The input's bytes before the
// first 0xFF are the arguments, separated by NUL bytes; the bytes after it are the text file.
// The file name "self" opens that text again, so imbeds nest; other names
// fail to open, so the input never reaches real files.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "setup/argument_scan.h"
#include "setup/assignment.h"
#include "setup/load_key_names.h"
#include "setup/text_file.h"

namespace {

using quarvel::setup::SetupContext;

std::string g_text;

std::FILE* OpenFuzzText(const char* name) {
  if (std::string(name) != "self") return nullptr;
  if (g_text.empty()) return std::fopen("/dev/null", "r");
  return ::fmemopen(g_text.data(), g_text.size(), "r");
}

const SetupContext& BaseContext() {
  static const SetupContext base = [] {
    SetupContext context;
    context.out = std::fopen("/dev/null", "w");
    if (!quarvel::setup::LoadKeyNames(context)) std::abort();  // fuzzing needs the key names
    return context;
  }();
  return base;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::size_t split = input.find('\xff');
  const std::string argumentPart = input.substr(0, split);
  g_text = split == std::string::npos ? std::string() : input.substr(split + 1);

  std::vector<std::string> words{"qvsetup"};
  for (std::size_t at = 0; at <= argumentPart.size() && words.size() < 64;) {
    const std::size_t end = std::min(argumentPart.find('\0', at), argumentPart.size());
    words.push_back(argumentPart.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());

  SetupContext context = BaseContext();
  context.openTextFile = OpenFuzzText;
  quarvel::setup::RunRequest request;
  if (quarvel::setup::ScanArguments(context, static_cast<int>(arguments.size()), arguments.data(),
                                    request) == quarvel::setup::ScanResult::kStop) {
    return 0;
  }
  if (request.targetWord) {
    quarvel::setup::AssignBinding(context, request.keyWord.value_or(""), *request.targetWord,
                                  request.flags);
  }
  if (std::FILE* text = OpenFuzzText("self")) {
    quarvel::setup::ReadTextFile(context, text, "self");
    std::fclose(text);
  }
  return 0;
}
