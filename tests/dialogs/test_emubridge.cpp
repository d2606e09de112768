// A terminal-emulator bridge for tests. Its sessions come from the fixture file that
// QUARVEL_TEST_EMUBRIDGE names, read afresh at every call:
//
//   count-rc 0                                  return code of the count query (default 0)
//   delay-ms 1500                               every call takes this long (a slow emulator)
//   session A "PAYROLL " H 1920 0               short name, long name (up to 8 characters,
//                                               padded with blanks), type, presentation-space
//                                               size, return code of a connect
//
// Without the variable or the file, the bridge answers the count query with return code 9
// (no sessions). When QUARVEL_TEST_EMUBRIDGE_LOG names a file, every call is appended to it
// as one line: "count", "records <n>", "connect <short>", "disconnect <short>".
#include <chrono>
#include <cstdio>
#include <thread>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hook/dialogs/emubridge.h"

namespace {

struct Fixture {
  std::uint16_t countRc = 0;
  unsigned delayMs = 0;
  std::vector<EmuSessionRecord> sessions;
  std::vector<std::uint16_t> connectRcs;
};

bool ReadFixture(Fixture& fixture) {
  const char* path = std::getenv("QUARVEL_TEST_EMUBRIDGE");
  if (path == nullptr) return false;
  std::ifstream file(path);
  if (!file) return false;
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    std::string word;
    fields >> word;
    if (word == "count-rc") {
      fields >> fixture.countRc;
    } else if (word == "delay-ms") {
      fields >> fixture.delayMs;
    } else if (word == "session") {
      EmuSessionRecord record{};
      std::string shortName;
      std::string type;
      unsigned size = 0;
      unsigned connectRc = 0;
      fields >> shortName;
      const std::size_t open = line.find('"');
      const std::size_t close = line.find('"', open + 1);
      if (shortName.empty() || open == std::string::npos || close == std::string::npos) continue;
      const std::string longName = line.substr(open + 1, close - open - 1);
      std::istringstream rest(line.substr(close + 1));
      rest >> type >> size >> connectRc;
      record.shortName = shortName[0];
      std::memset(record.longName, ' ', sizeof record.longName);
      std::memcpy(record.longName, longName.data(), std::min(longName.size(), sizeof record.longName));
      record.type = type.empty() ? '\0' : type[0];
      record.psSize = static_cast<std::uint16_t>(size);
      fixture.sessions.push_back(record);
      fixture.connectRcs.push_back(static_cast<std::uint16_t>(connectRc));
    }
  }
  return true;
}

void Log(const std::string& line) {
  if (const char* path = std::getenv("QUARVEL_TEST_EMUBRIDGE_LOG")) {
    std::ofstream(path, std::ios::app) << line << '\n';
  }
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void EMUCALL(std::uint16_t* function,
                                                               std::uint8_t* data,
                                                               std::uint16_t* length,
                                                               std::uint16_t* rc) {
  Fixture fixture;
  const bool present = ReadFixture(fixture);
  if (fixture.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(fixture.delayMs));
  *rc = 0;
  switch (*function) {
    case EMUBRIDGE_QUERY_SESSIONS:
      if (*length < sizeof(EmuSessionRecord)) {
        Log("count");
        *rc = present ? fixture.countRc : 9;
        *length = static_cast<std::uint16_t>(fixture.sessions.size());
      } else {
        const std::size_t fits = *length / sizeof(EmuSessionRecord);
        Log("records " + std::to_string(fits));
        for (std::size_t i = 0; i < fits && i < fixture.sessions.size(); ++i) {
          std::memcpy(data + i * sizeof(EmuSessionRecord), &fixture.sessions[i],
                      sizeof(EmuSessionRecord));
        }
      }
      return;
    case EMUBRIDGE_CONNECT:
      Log(std::string("connect ") + static_cast<char>(data[0]));
      *rc = 1;  // no such session
      for (std::size_t i = 0; i < fixture.sessions.size(); ++i) {
        if (fixture.sessions[i].shortName == static_cast<char>(data[0])) *rc = fixture.connectRcs[i];
      }
      return;
    case EMUBRIDGE_DISCONNECT:
      Log(std::string("disconnect ") + static_cast<char>(data[0]));
      return;
    default:
      *rc = 1;
  }
}
