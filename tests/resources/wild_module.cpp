// A resource module whose answers are wrong in the ways a damaged table would make them.
#include "platform/system/module_seal.h"
#include "resources/qvres.h"

namespace {

const unsigned char kTexts[] = "sound";

[[gnu::section(".note.quarvel.seal"), gnu::used, gnu::aligned(4)]] const quarvel::platform::SealNote
    kSeal{};

}  // namespace

extern "C" __attribute__((visibility("default"))) const unsigned char* QvResource(
    uint32_t /*type*/, uint32_t id, uint32_t* size) {
  switch (id) {
    case 1:  // the caller's own size word, which holds 0 then: an empty text, outside
      *size = 0;
      return reinterpret_cast<const unsigned char*>(size);
    case 2: *size = 1u << 30; return kTexts;
    case 3: *size = 3; return kTexts;  // "sou", not followed by its NUL
    case 4: *size = 5; return kTexts;
    default: *size = 0; return nullptr;
  }
}
