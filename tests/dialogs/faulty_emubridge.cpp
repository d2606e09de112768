// Emulator bridges that misbehave, one kind for each build (QV_FAULT):
//   1  crashes while it is loaded
//   2  never answers its first call
//   3  runs a thread of its own from the moment it is loaded, and answers well
//   4  writes past the data it was given when asked for its records
//   5  answers the records query with a length larger than the data it was given
// Each answers the count query with one host session, A "FAULTY".
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

#include "hook/dialogs/emubridge.h"

namespace {

#if QV_FAULT == 1
__attribute__((constructor)) void CrashWhileLoaded() { ::raise(SIGSEGV); }
#endif

#if QV_FAULT == 3
void* Spin(void*) {
  for (;;) ::usleep(1000);
  return nullptr;
}
__attribute__((constructor)) void StartThread() {
  pthread_t thread;
  pthread_create(&thread, nullptr, &Spin, nullptr);
}
#endif

void FillRecord(std::uint8_t* at) {
  EmuSessionRecord record{};
  record.shortName = 'A';
  std::memcpy(record.longName, "FAULTY  ", sizeof record.longName);
  record.type = EMUBRIDGE_HOST_SESSION;
  record.psSize = 1920;
  std::memcpy(at, &record, sizeof record);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void EMUCALL(std::uint16_t* function,
                                                               std::uint8_t* data,
                                                               std::uint16_t* length,
                                                               std::uint16_t* rc) {
#if QV_FAULT == 2
  for (;;) ::pause();
#endif
  *rc = 0;
  if (*function != EMUBRIDGE_QUERY_SESSIONS) return;
  if (*length < sizeof(EmuSessionRecord)) {
    *length = 1;
    return;
  }
  FillRecord(data);
#if QV_FAULT == 4
  std::memset(data + *length, 'X', 64);
#endif
#if QV_FAULT == 5
  *length = static_cast<std::uint16_t>(*length + sizeof(EmuSessionRecord));
#endif
}
