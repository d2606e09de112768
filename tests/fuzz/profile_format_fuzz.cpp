// Fuzzes the profile reader: any bytes must parse without a fault, and whatever items
// survive must come back unchanged from their own text, which must itself be stable.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/profile/profile_format.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "profile_format_fuzz: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quarvel::platform::profile;
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const ParseResult first = ParseProfile(input);
  if (first.diagnostics.size() > kMaxReportedDiagnostics) Fail("diagnostics over the cap");
  if (first.errorCount < first.diagnostics.size()) Fail("error count below the diagnostics kept");
  if ((first.errorCount == 0) != FormatDiagnostics("f", first).empty()) Fail("report disagrees");

  const std::string text = SerializeProfile(first.items);
  const ParseResult second = ParseProfile(text);
  if (second.errorCount != 0) Fail("serialised text does not parse cleanly");
  if (!(second.items == first.items)) Fail("items changed through their own text");
  if (SerializeProfile(second.items) != text) Fail("serialisation is not stable");
  return 0;
}
