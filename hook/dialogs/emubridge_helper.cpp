// quarvel-emubridge: loads the emulator bridge library named by its one argument and
// answers Quarvel's calls of its EMUCALL on standard input and output (a socket), as
// emubridge_protocol.h describes. Whatever the bridge does (crash, hang, start threads,
// write past its data) stays in this process.
#include <dlfcn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "hook/dialogs/emubridge.h"
#include "hook/dialogs/emubridge_protocol.h"

namespace {

using namespace quarvel::dialogs::bridge;

bool WriteAll(const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(STDOUT_FILENO, bytes, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// False at the end of input (Quarvel has gone or is done).
bool ReadAll(std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t got = ::read(STDIN_FILENO, bytes, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    bytes += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

void SayLoaded(std::uint8_t status, const char* text) {
  const std::size_t length = std::min<std::size_t>(std::strlen(text), 0xFFFF);
  std::vector<std::uint8_t> frame(3 + length);
  frame[0] = status;
  Put16(&frame[1], static_cast<std::uint16_t>(length));
  std::memcpy(frame.data() + 3, text, length);
  WriteAll(frame.data(), frame.size());
}

bool Answer(EmuCallFunction call) {
  std::uint8_t header[kCallHeaderBytes];
  if (!ReadAll(header, sizeof header)) return false;
  std::uint16_t function = Get16(header);
  std::uint16_t length = Get16(header + 2);
  const std::uint16_t size = Get16(header + 4);
  const std::uint16_t lengthIn = length;
  std::vector<std::uint8_t> data(std::size_t{size} + kGuardBytes, kGuardByte);
  if (!ReadAll(data.data(), size)) return false;
  std::uint16_t rc = 0;
  call(&function, data.data(), &length, &rc);
  std::uint8_t status = kAnswered;
  for (std::size_t at = size; at < data.size(); ++at) {
    if (data[at] != kGuardByte) status = kOverrun;
  }
  if (status == kAnswered && LengthCountsBytes(Get16(header), lengthIn) && length > size) {
    status = kWrongLength;
  }

  std::uint8_t answer[kAnswerHeaderBytes];
  answer[0] = status;
  Put16(answer + 1, length);
  Put16(answer + 3, rc);
  if (!WriteAll(answer, sizeof answer)) return false;
  return status != kAnswered || WriteAll(data.data(), size);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  void* library = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    SayLoaded(kNotLoaded, reason == nullptr ? "" : reason);
    return 1;
  }
  auto* call = reinterpret_cast<EmuCallFunction>(::dlsym(library, "EMUCALL"));
  if (call == nullptr) {
    SayLoaded(kNoEntry, "");
    return 1;
  }
  SayLoaded(kReady, "");
  while (Answer(call)) {
  }
  // Never unloaded: a thread the bridge started may still run in it.
  _exit(0);
}
