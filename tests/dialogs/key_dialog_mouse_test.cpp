// The key definition dialog under the mouse: real press and release events on the lists'
// viewports must do what the same choice by keyboard does.
#include <QComboBox>
#include <QLineEdit>

#include "hook/engine/engine_state.h"
#include "platform/win/dialog_controls.h"
#include "tests/dialogs/dialog_fixture.h"
#include "tests/support/list_mouse.h"

namespace quarvel::dialogs::testing {
namespace {

using quarvel::testing::ClickItem;

constexpr int kQuote = 0;  // the first key of the list
constexpr int kComma = 1;

class KeyDialogMouseTest : public KeyDialogTest {
 protected:
  void ClickRow(pm::ULONG list, int row) {
    ClickItem(As<QListWidget>(list), row);
    Pump();
  }
};

// Each list, clicked: the selection handlers run with the clicked row, not the one before.
TEST_F(KeyDialogMouseTest, AClickInEachListActsOnTheClickedRow) {
  Live().defs[kQuote] = engine::TOGFOR;
  Live().defs[kComma] = engine::MINALL;
  SetName(Live().sessname[2], "MAIL");
  SetRing({"AAA", "BBB"});
  OpenKeyDialog();

  ClickRow(control::kKeyList, kComma);
  EXPECT_EQ(Selection(control::kKeyList), kComma);
  EXPECT_EQ(Selection(control::kFunctionList), engine::MINALL)
      << "the clicked key's binding is shown";
  EXPECT_FALSE(Enabled(control::kToggleList)) << "and its editors";

  ClickRow(control::kFunctionList, engine::RESALL);
  EXPECT_EQ(Live().defs[kComma], engine::RESALL) << "the clicked function binds the clicked key";
  EXPECT_EQ(Live().defs[kQuote], engine::TOGFOR);

  ClickRow(control::kFunctionList, engine::SessionBinding(2));
  EXPECT_EQ(Live().defs[kComma], engine::SessionBinding(2));
  EXPECT_TRUE(Enabled(control::kSessionName));
  EXPECT_EQ(Text(control::kSessionName), "MAIL") << "the clicked slot's name is shown";

  ClickRow(control::kFunctionList, engine::TOGRES);
  ClickRow(control::kToggleList, 1);
  EXPECT_EQ(Selection(control::kToggleList), 1);
  EXPECT_EQ(Text(control::kToggleName), "BBB") << "the clicked ring entry is the one in the field";
  EXPECT_STREQ(Live().sessname[2].data(), "MAIL") << "nothing the user did not touch changed";
}

// The sequence a mouse user reported: what is stored is what the user did, and the entry
// selected before the click is not written over.
TEST_F(KeyDialogMouseTest, ClickedKeyFunctionAndRingEntryTakeTheTypedNameOnOk) {
  Live().defs[kQuote] = engine::TOGFOR;
  Live().defs[kComma] = engine::MINALL;
  SetRing({"AAA", "BBB"});
  OpenKeyDialog();
  ASSERT_EQ(Text(control::kToggleName), "AAA") << "the first entry is in the field at the start";

  ClickRow(control::kKeyList, kComma);
  ClickRow(control::kFunctionList, engine::RESALL);
  ClickRow(control::kFunctionList, engine::TOGRES);
  ClickRow(control::kToggleList, 1);
  Type(control::kToggleName, "Xyz");
  Click(pm::DID_OK);

  pm::ULONG result = 0;
  ASSERT_TRUE(Dismissed(&result));
  EXPECT_EQ(result, pm::kTrue);
  EXPECT_EQ(Live().defs[kComma], engine::TOGRES);
  EXPECT_EQ(Live().defs[kQuote], engine::TOGFOR);
  EXPECT_EQ(Ring(0), "AAA");
  EXPECT_EQ(Ring(1), "XYZ");
  EXPECT_EQ(Ring(2), "");
}

// A click on a slot's name in the function list, then typing: the name goes to that slot.
TEST_F(KeyDialogMouseTest, ANameTypedAfterClickingASlotNamesThatSlot) {
  Live().defs[kComma] = engine::SessionBinding(0);
  SetName(Live().sessname[0], "FIRST");
  OpenKeyDialog();
  ClickRow(control::kKeyList, kComma);
  ClickRow(control::kFunctionList, engine::SessionBinding(4));
  Type(control::kSessionName, "editor");
  EXPECT_STREQ(Live().sessname[4].data(), "EDITOR");
  EXPECT_STREQ(Live().sessname[0].data(), "FIRST");
  EXPECT_EQ(Live().defs[kComma], engine::SessionBinding(4));
  EXPECT_EQ(Item(control::kFunctionList, engine::SessionBinding(4)), "EDITOR");
}

}  // namespace
}  // namespace quarvel::dialogs::testing
