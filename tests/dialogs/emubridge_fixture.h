// Drives the test bridge (test_emubridge.cpp): loads it the way the dialog does, writes its
// fixture file and reads back the calls it logged.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hook/dialogs/emubridge.h"
#include "platform/profile/profile.h"
#include "platform/system/modules.h"
#include "platform/system/modules_testing.h"
#include "tests/support/temp_folder.h"

namespace quarvel::testing {

class EmuBridgeFixture {
 public:
  EmuBridgeFixture() {
    setenv("QUARVEL_TEST_EMUBRIDGE", (folder_.path() / "sessions").c_str(), 1);
    setenv("QUARVEL_TEST_EMUBRIDGE_LOG", (folder_.path() / "calls").c_str(), 1);
  }
  ~EmuBridgeFixture() {
    unsetenv("QUARVEL_TEST_EMUBRIDGE");
    unsetenv("QUARVEL_TEST_EMUBRIDGE_LOG");
  }

  // The bridge's fixture: "session A \"PAYROLL \" H 1920 0" lines and the like.
  void Sessions(const std::vector<std::string>& lines) {
    std::ofstream file(folder_.path() / "sessions");
    for (const std::string& line : lines) file << line << '\n';
  }
  void NoFixture() { std::filesystem::remove(folder_.path() / "sessions"); }

  // The calls since the last look, one a line.
  std::vector<std::string> Calls() {
    std::vector<std::string> calls;
    std::ifstream file(folder_.path() / "calls");
    for (std::string line; std::getline(file, line);) calls.push_back(line);
    std::filesystem::remove(folder_.path() / "calls");
    return calls;
  }

  // Stores the panel title in the user profile (of XDG_CONFIG_HOME, set by the caller).
  static void StorePanelTitle(const std::string& bytes) {
    const pm::HINI profile = platform::PrfOpenProfile(0, "C:\\OS2\\OS2.INI");
    ASSERT_NE(profile, 0u);
    ASSERT_TRUE(platform::PrfWriteProfileData(profile, "EMUPANEL", "szTit", bytes.data(),
                                              static_cast<pm::ULONG>(bytes.size())));
    ASSERT_TRUE(platform::PrfCloseProfile(profile));
  }

 private:
  TempFolder folder_;
};

}  // namespace quarvel::testing
