// Host session names from the emulator bridge: what is offered, and how an empty ring is
// seeded. The bridge is the test bridge, loaded by name as the dialog loads it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include <filesystem>

#include "hook/dialogs/emu_bridge.h"
#include "hook/dialogs/host_sessions.h"
#include "hook/dialogs/panel_title.h"
#include "tests/dialogs/emubridge_fixture.h"

namespace quarvel::dialogs::host {
namespace {

using Ring = std::array<engine::NameField, engine::kToggleSlots>;

// Only empty names at the end are dropped. A gap between two names stays in the result as an empty
// string, so a test would notice it.
std::vector<std::string> RingNames(const Ring& ring) {
  std::vector<std::string> names;
  for (const auto& name : ring) names.emplace_back(name.data());
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

class HostSessions : public ::testing::Test {
 protected:
  // home_ and bridge_fixture_ are members, so they are built before this runs: the test bridge's
  // variables are already set when it is loaded. A fresh configuration folder for each test keeps
  // a panel title stored by one test out of the next.
  void SetUp() override {
    setenv("XDG_CONFIG_HOME", home_.str().c_str(), 1);
    platform::testing::SetModuleSearchFolders({QUARVEL_TEST_EMUBRIDGE_DIR});
    LoadEmuBridge();
    bridge_ = Emu();
    ASSERT_NE(bridge_, nullptr);
  }
  void TearDown() override {
    FreeEmuBridge();
    platform::testing::ResetModuleSearchFolders();
  }

  // Each call starts with new records and a new count, so a test can change the session file
  // between two calls.
  std::vector<std::string> Offers() {
    HostRecords records;
    return NameOffers(bridge_, CountSessions(bridge_), records, ReadPanelTitle);
  }
  bool Seed(Ring& ring) {
    HostRecords records;
    const std::uint16_t count = CountSessions(bridge_);
    // Reading the log also removes it. Done after the count query and before SeedRing, this leaves
    // only SeedRing's own calls for the test to compare.
    bridge_fixture_.Calls();
    return SeedRing(bridge_, count, records, ring, ReadPanelTitle);
  }

  quarvel::testing::TempFolder home_;
  quarvel::testing::EmuBridgeFixture bridge_fixture_;
  HostBridge* bridge_ = nullptr;
};

TEST(EmuBridgeLoader, TheBridgeIsFoundOnlyInTheModuleFoldersAndOnlyWithItsEntry) {
  namespace fs = std::filesystem;
  const quarvel::testing::TempFolder elsewhere;
  // In the current folder it is not looked for.
  const fs::path before = fs::current_path();
  // The current folder is the one that holds the bridge, while the search list names only an empty
  // folder. A loader that also looked in the current folder would find it and fail the test.
  fs::current_path(QUARVEL_TEST_EMUBRIDGE_DIR);
  platform::testing::SetModuleSearchFolders({elsewhere.str()});
  LoadEmuBridge();
  fs::current_path(before);
  EXPECT_EQ(Emu(), nullptr);
  // A library of that name without EMUCALL is no bridge.
  fs::copy_file(QUARVEL_TEST_QVRES, elsewhere.path() / "libemubridge.so");
  ::testing::internal::CaptureStderr();
  LoadEmuBridge();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "no bridge is nothing to report";
  EXPECT_EQ(Emu(), nullptr);
  FreeEmuBridge();
  // With the false library gone, the first folder has nothing to offer and the search must go on
  // to the second.
  platform::testing::SetModuleSearchFolders({elsewhere.str(), QUARVEL_TEST_EMUBRIDGE_DIR});
  fs::remove(elsewhere.path() / "libemubridge.so");
  LoadEmuBridge();
  EXPECT_NE(Emu(), nullptr);
  FreeEmuBridge();
  EXPECT_EQ(Emu(), nullptr);
  platform::testing::ResetModuleSearchFolders();
}

// A bridge that misbehaves runs in the helper's process: its fault costs only its host
// names, with one line on standard error; this process goes on, and so does the ring.
TEST(EmuBridgeFaults, ABridgeThatMisbehavesCostsOnlyItsHostNames) {
  // Each kind is also the name of the folder its bridge is in. In the last case the bridge is
  // given room for one 12-byte record and adds the size of another to the length, hence 24 for 12.
  const struct {
    const char* kind;
    const char* said;  // in the one line on standard error
    bool answers;      // a bridge that works, for all its thread
  } cases[] = {
      {"crash-at-load", "crashed (signal", false},
      {"hang", "did not answer call 10 within 2000 ms", false},
      {"thread", "", true},
      {"overrun", "wrote past its data in call 10", false},
      {"wrong-length", "answered call 10 with a length of 24 for 12 bytes", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    platform::testing::SetModuleSearchFolders({std::string(QUARVEL_FAULTY_EMUBRIDGE_DIR) + c.kind});
    ::testing::internal::CaptureStderr();
    LoadEmuBridge();
    HostRecords records;
    // Emu() is asked again for each call instead of being kept in a variable, so that no old
    // pointer is used if a fault has dropped the bridge. The title reader returns false, which
    // leaves session names as the only possible offers.
    const std::vector<std::string> offers =
        NameOffers(Emu(), CountSessions(Emu()), records, [](char*) { return false; });
    Ring ring{};
    // Seeding after the fault must fail quietly: a second complaint from here would raise the
    // count of Quarvel's lines to two.
    const bool seeded = SeedRing(Emu(), CountSessions(Emu()), records, ring, [](char*) { return false; });
    FreeEmuBridge();  // a bridge with a thread of its own must not take this process down
    const std::string said = ::testing::internal::GetCapturedStderr();
    if (c.answers) {
      EXPECT_EQ(offers, (std::vector<std::string>{"FAULTY - A"}));
      EXPECT_EQ(said.find("quarvel: "), std::string::npos) << said;
      continue;
    }
    EXPECT_TRUE(offers.empty());
    EXPECT_FALSE(seeded);
    EXPECT_TRUE(RingNames(ring).empty());
    // Quarvel's own lines; what the bridge's process itself says (a sanitizer's report of
    // the crash, say) is its own.
    std::size_t ours = 0;
    // The prefix counts only at the start of the output or after a line break, so the same words
    // inside another message are not taken for a line of Quarvel's.
    for (std::size_t at = 0; (at = said.find("quarvel: ", at)) != std::string::npos; ++at) {
      if (at == 0 || said[at - 1] == '\n') ++ours;
    }
    EXPECT_EQ(ours, 1u) << said;
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_NE(said.find("its host sessions are not offered"), std::string::npos) << said;
  }
  platform::testing::ResetModuleSearchFolders();
}

TEST_F(HostSessions, TheCountComesFromTheQueryWhenItsReturnCodeIsAtMostTwo) {
  // The count covers sessions of both kinds: the first case has one H and one P and gives 2. With
  // rc 3 the same single session that counts under rc 2 is ignored.
  const struct {
    const char* what;
    std::vector<std::string> fixture;
    std::uint16_t count;
  } cases[] = {
      {"rc 0", {"session A \"X\" H 1 0", "session B \"Y\" P 0 0"}, 2},
      {"rc 2", {"count-rc 2", "session A \"X\" H 1 0"}, 1},
      {"rc 3", {"count-rc 3", "session A \"X\" H 1 0"}, 0},
      {"no sessions", {}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    bridge_fixture_.Sessions(c.fixture);
    EXPECT_EQ(CountSessions(bridge_), c.count);
  }
  bridge_fixture_.NoFixture();
  EXPECT_EQ(CountSessions(bridge_), 0) << "a bridge that answers with rc 9";
  EXPECT_EQ(CountSessions(nullptr), 0) << "no bridge";
}

TEST_F(HostSessions, OnlyHostSessionsWithAPresentationSpaceAreOffered) {
  bridge_fixture_.Sessions({
      "session A \"payroll \" H 1920 0",  // padded with one blank, lower case
      "session B \"BILLING\" H 80 0",
      "session C \"PCSESS\" P 1920 0",   // a PC session
      "session D \"NOPS\" H 0 0",        // no presentation space
      "session E \"        \" H 1920 0", // a long name of blanks
      "session F \"FULLNAME\" H 1 0",    // eight characters, no room for a NUL
  });
  EXPECT_EQ(Offers(), (std::vector<std::string>{"PAYROLL - A", "BILLING - B", " - E", "FULLNAME - F"}));

  // The explicit length 11 keeps the NUL after the ten characters; without it the string would end
  // before the NUL and only ten bytes would be stored.
  quarvel::testing::EmuBridgeFixture::StorePanelTitle(std::string("Host Panel\0", 11));
  EXPECT_EQ(Offers().back(), "Host Panel") << "the panel title, unchanged, comes last";
}

TEST_F(HostSessions, ThePanelTitleIsOfferedOnlyBesideSessions) {
  quarvel::testing::EmuBridgeFixture::StorePanelTitle(std::string("Host Panel\0", 11));
  // The title depends on the count, not on whether a name can be offered: one PC session gives no
  // name but still lets the title through. With no sessions, or with rc 5, the count is 0 and the
  // title is left out too.
  bridge_fixture_.Sessions({"session C \"PCSESS\" P 1920 0"});
  EXPECT_EQ(Offers(), (std::vector<std::string>{"Host Panel"})) << "one session, not a host one";
  bridge_fixture_.Sessions({});
  EXPECT_TRUE(Offers().empty());
  bridge_fixture_.Sessions({"count-rc 5", "session A \"X\" H 1 0"});
  EXPECT_TRUE(Offers().empty());
}

TEST_F(HostSessions, AnEmptyRingIsSeededInTheEmulatorsOrder) {
  // The last number on a line decides how the connect goes. In these tests 0, 4 and 5 end in a
  // connected session, while 1 and 3 do not.
  bridge_fixture_.Sessions({
      "session B \"second\" H 80 4",
      "session P \"PC\" P 80 0",
      "session A \"first \" H 80 5",
  });
  Ring ring{};
  // Only the first entry decides whether the ring counts as empty, so a leftover in slot 5 does
  // not prevent seeding.
  std::strcpy(ring[5].data(), "LEFT OVER");  // entries past the seeded ones become empty
  EXPECT_TRUE(Seed(ring));
  EXPECT_EQ(RingNames(ring), (std::vector<std::string>{"SECOND - B", "FIRST - A"}));
  EXPECT_EQ(bridge_fixture_.Calls(),
            (std::vector<std::string>{"records 3", "connect B", "disconnect B", "connect A",
                                      "disconnect A"}))
      << "fresh records, then each host session connected and let go";
}

TEST_F(HostSessions, SessionsThatCannotBeConnectedTakeThePanelTitle) {
  bridge_fixture_.Sessions({"session A \"ONE\" H 80 1", "session B \"TWO\" H 80 0",
                            "session C \"THREE\" H 80 3"});
  Ring ring{};
  EXPECT_TRUE(Seed(ring));
  // A failed session without a title leaves no gap: B moves up to the first slot although A came
  // before it.
  EXPECT_EQ(RingNames(ring), (std::vector<std::string>{"TWO - B"})) << "no panel title: no entry";

  quarvel::testing::EmuBridgeFixture::StorePanelTitle(std::string("3270 Panel\0", 11));
  // The ring has to be emptied again, because its first entry from the last run would stop the
  // seeding.
  ring = Ring{};
  EXPECT_TRUE(Seed(ring));
  // The title stands in for each failed session at that session's place, so it appears twice, for
  // A and for C.
  EXPECT_EQ(RingNames(ring), (std::vector<std::string>{"3270 Panel", "TWO - B", "3270 Panel"}));
  EXPECT_EQ(bridge_fixture_.Calls(),
            (std::vector<std::string>{"records 3", "connect A", "connect B", "disconnect B",
                                      "connect C"}))
      << "a failed connect is not disconnected";
}

TEST_F(HostSessions, ARingThatHasAFirstEntryIsNeverSeeded) {
  bridge_fixture_.Sessions({"session A \"ONE\" H 80 0"});
  Ring ring{};
  std::strcpy(ring[0].data(), "MINE");
  EXPECT_FALSE(Seed(ring));
  EXPECT_EQ(RingNames(ring), (std::vector<std::string>{"MINE"}));
  // Seed() itself asks for the count but clears the log afterwards, so an empty log means that
  // SeedRing made no call.
  EXPECT_TRUE(bridge_fixture_.Calls().empty()) << "the emulator is not even asked";

  bridge_fixture_.Sessions({});
  ring = Ring{};
  EXPECT_FALSE(Seed(ring)) << "no sessions";
}

TEST_F(HostSessions, SeedingStopsAtThirtyTwoEntries) {
  std::vector<std::string> fixture;
  // The short names run from '0' (48) to 'W' (87) without a repeat. The 32nd has i = 31, and 48 +
  // 31 = 79 is 'O', the last name expected below.
  for (int i = 0; i < 40; ++i) {
    fixture.push_back("session " + std::string(1, static_cast<char>('0' + i)) + " \"S\" H 80 0");
  }
  bridge_fixture_.Sessions(fixture);
  Ring ring{};
  EXPECT_TRUE(Seed(ring));
  EXPECT_EQ(RingNames(ring).size(), 32u);
  EXPECT_EQ(RingNames(ring).back(), "S - O");
  const auto calls = bridge_fixture_.Calls();
  // One records query, then a connect and a disconnect for each of the 32 entries: 65 calls.
  EXPECT_EQ(calls.size(), 1u + 2 * 32) << "no session past the 32nd is connected";
}

TEST_F(HostSessions, APanelTitleIsCutToThirtyOneBytesOnACharacterBoundary) {
  // The limit is 31 bytes and a NUL. After 30 letters the é would take bytes 31 and 32, so it is
  // dropped whole and 30 remain; after 29 it ends at byte 31 and stays.
  const struct {
    const char* what;
    std::string stored;
    std::string read;
  } cases[] = {
      {"short, with its NUL", std::string("Panel\0junk", 10), "Panel"},
      {"without a NUL", "Panel", "Panel"},
      {"32 bytes", std::string(32, 'p'), std::string(31, 'p')},
      {"longer", std::string(50, 'q'), std::string(31, 'q')},
      {"a two-byte letter across byte 31", std::string(30, 'r') + "\xC3\xA9" + "tail",
       std::string(30, 'r')},
      {"a two-byte letter ending at byte 31", std::string(29, 's') + "\xC3\xA9" + "tail",
       std::string(29, 's') + "\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    quarvel::testing::EmuBridgeFixture::StorePanelTitle(c.stored);
    char work[84];
    // Filled with X so that a missing NUL shows up as extra letters after the title.
    std::memset(work, 'X', sizeof work);
    ASSERT_TRUE(ReadPanelTitle(work));
    EXPECT_EQ(std::string(work), c.read);
  }
}

TEST_F(HostSessions, WithoutAStoredPanelTitleNothingIsRead) {
  // A failed read must leave the caller's buffer as it was, not empty it.
  char work[84] = "untouched";
  EXPECT_FALSE(ReadPanelTitle(work));
  EXPECT_STREQ(work, "untouched");
}

}  // namespace
}  // namespace quarvel::dialogs::host
