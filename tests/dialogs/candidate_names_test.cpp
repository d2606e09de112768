// The ready-made names of the key definition dialog on the real window layer: the titles
// of the running programs for the session field, and the host sessions of the test
// emulator bridge for the toggle field, with the seeding of an empty ring.
#include <cstring>

#include "hook/dialogs/dialog_exports.h"
#include "hook/dialogs/key_dialog_state.h"
#include "platform/system/modules_testing.h"
#include "tests/dialogs/dialog_driver.h"
#include "tests/dialogs/emubridge_fixture.h"

namespace quarvel::dialogs {
namespace {

using platform::win::testing::MessageBoxes;

std::vector<std::string> Ring() {
  std::vector<std::string> names;
  for (const auto& name : engine::Engine().definitions.togname) names.emplace_back(name.data());
  while (!names.empty() && names.back().empty()) names.pop_back();
  return names;
}

class CandidateNames : public quarvel::testing::DialogTest {
 protected:
  void SetUp() override {
    platform::testing::SetModuleSearchFolders({QUARVEL_TEST_MODULE_DIR, QUARVEL_TEST_EMUBRIDGE_DIR});
    DialogTest::SetUp();
  }
  void TearDown() override {
    DialogTest::TearDown();
    platform::testing::ResetModuleSearchFolders();
  }

  // Opens the key dialog, lets `steps` look at it, and ends it with `command`.
  pm::ULONG OpenAndEnd(pm::USHORT command, const std::function<void(pm::HWND)>& steps = {}) {
    return Run(&KeyDlg, kKeyDialogTemplate, [&](pm::HWND dialog) {
      Pump();
      if (steps) steps(dialog);
      Command(dialog, command);
      Pump();
    });
  }

  quarvel::testing::EmuBridgeFixture bridge_;
};

TEST_F(CandidateNames, TheToggleFieldOffersTheHostSessionsAndThePanelTitleSorted) {
  bridge_.Sessions({"session A \"PAYROLL \" H 1920 0", "session B \"billing\" H 80 0",
                    "session C \"PCSESS\" P 1920 0"});
  quarvel::testing::EmuBridgeFixture::StorePanelTitle(std::string("Host Panel\0", 11));
  std::strcpy(engine::Engine().definitions.togname[0].data(), "MINE");  // no seeding here
  std::vector<std::string> offered;
  OpenAndEnd(pm::DID_CANCEL, [&](pm::HWND dialog) { offered = Items(dialog, control::kToggleName); });
  EXPECT_EQ(offered, (std::vector<std::string>{"BILLING - B", "Host Panel", "PAYROLL - A"}));
}

TEST_F(CandidateNames, WithoutHostSessionsNoPanelTitleIsOfferedAndNothingSeeded) {
  quarvel::testing::EmuBridgeFixture::StorePanelTitle(std::string("Host Panel\0", 11));
  bridge_.Sessions({});
  std::vector<std::string> offered;
  OpenAndEnd(pm::DID_OK, [&](pm::HWND dialog) { offered = Items(dialog, control::kToggleName); });
  EXPECT_TRUE(offered.empty());
  EXPECT_TRUE(Ring().empty());
}

TEST_F(CandidateNames, ASeededRingStaysAfterOkAndGoesAfterCancel) {
  bridge_.Sessions({"session B \"SECOND\" H 80 4", "session A \"FIRST\" H 80 0"});
  std::vector<std::string> listed;
  EXPECT_EQ(OpenAndEnd(pm::DID_CANCEL, [&](pm::HWND dialog) {
              EXPECT_EQ(Ring(), (std::vector<std::string>{"SECOND - B", "FIRST - A"})) << "while open";
              listed = Items(dialog, control::kToggleList);
            }),
            pm::kFalse);
  EXPECT_TRUE(Ring().empty()) << "Cancel puts the empty ring back";
  EXPECT_TRUE(MessageBoxes().empty()) << "seeding is no change of the user's to confirm";
  ASSERT_GE(listed.size(), 2u);
  EXPECT_EQ(listed[0], "SECOND - B") << "the toggle list shows the seeded ring";

  EXPECT_EQ(OpenAndEnd(pm::DID_OK), pm::kTrue);
  EXPECT_EQ(Ring(), (std::vector<std::string>{"SECOND - B", "FIRST - A"}));
}

TEST_F(CandidateNames, TwoUnconnectableSessionsSeedThePanelTitleTwiceAndOkSaysSo) {
  bridge_.Sessions({"session A \"ONE\" H 80 1", "session B \"TWO\" H 80 3"});
  quarvel::testing::EmuBridgeFixture::StorePanelTitle(std::string("Host Panel\0", 11));
  const pm::ULONG result = OpenAndEnd(pm::DID_OK, [&](pm::HWND) {
    EXPECT_EQ(Ring(), (std::vector<std::string>{"Host Panel", "Host Panel"}));
  });
  EXPECT_EQ(result, 0xDEADu) << "OK does not end the dialog";
  ASSERT_EQ(MessageBoxes().size(), 1u);
  EXPECT_EQ(
      MessageBoxes()[0].text,
      "Toggle sessions have the same name: Host Panel (1 and 2). Give each one a different name.");
}

TEST_F(CandidateNames, ARingWithAFirstEntryIsNeverSeeded) {
  bridge_.Sessions({"session A \"ONE\" H 80 0"});
  std::strcpy(engine::Engine().definitions.togname[0].data(), "MINE");
  bridge_.Calls();
  OpenAndEnd(pm::DID_OK);
  EXPECT_EQ(Ring(), (std::vector<std::string>{"MINE"}));
  for (const std::string& call : bridge_.Calls()) EXPECT_NE(call.rfind("connect", 0), 0u) << call;
}

// Bridges that take a process down where they run: one that crashes while it is loaded
// (a first start opens this dialog, so it crashed every start), one whose thread runs on
// after the dialog closes. Here the dialog opens, works and closes all the same.
TEST_F(CandidateNames, ABridgeThatCrashesOrKeepsAThreadCostsOnlyItsNames) {
  const struct {
    const char* kind;
    std::vector<std::string> offered;
  } cases[] = {
      {"crash-at-load", {}},
      {"thread", {"FAULTY - A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    platform::testing::SetModuleSearchFolders(
        {QUARVEL_TEST_MODULE_DIR, std::string(QUARVEL_FAULTY_EMUBRIDGE_DIR) + c.kind});
    std::strcpy(engine::Engine().definitions.togname[0].data(), "MINE");
    std::vector<std::string> offered;
    EXPECT_EQ(OpenAndEnd(pm::DID_OK, [&](pm::HWND dialog) { offered = Items(dialog, control::kToggleName); }),
              pm::kTrue);
    EXPECT_EQ(offered, c.offered);
    EXPECT_EQ(Ring(), (std::vector<std::string>{"MINE"}));
  }
}

TEST_F(CandidateNames, TheSessionFieldOffersTheFirst256TitlesDuplicatesKept) {
  for (int i = 0; i < 300; ++i) {
    char title[32];
    std::snprintf(title, sizeof title, "Program %03d", i < 2 ? 0 : i);  // 0 and 1 share a title
    desktop_.Add({title});
  }
  std::vector<std::string> offered;
  OpenAndEnd(pm::DID_CANCEL, [&](pm::HWND dialog) { offered = Items(dialog, control::kSessionName); });
  ASSERT_EQ(offered.size(), 256u);
  EXPECT_EQ(offered[0], "Program 000");
  EXPECT_EQ(offered[1], "Program 000");
  EXPECT_EQ(offered.back(), "Program 255");
}

}  // namespace
}  // namespace quarvel::dialogs
