// Icon buttons: the picture 3 pixels in from the lower-left corner, shifted while the
// button is held, redrawn when the button becomes the default one, released with it.
#include <QImage>
#include <QPushButton>

#include "hook/dialogs/dialog_exports.h"
#include "hook/dialogs/icon_button.h"
#include "platform/win/dialog_controls.h"
#include "platform/win/dialog_window.h"
#include "platform/win/module_resources.h"
#include "resources/qvres.h"
#include "platform/win/frame_window.h"
#include "platform/win/messages.h"
#include "platform/win/pointers.h"
#include "platform/win/window_table.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using namespace platform::win;
using platform::win::testing::PointerDraw;
using platform::win::testing::TakePointerDraws;

// Forwards each message unchanged, so what the tests see comes from SubButton and the controls,
// not from dialog logic.
pm::MRESULT PlainDialog(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  return WinDefDlgProc(hwnd, msg, mp1, mp2);
}

using Positions = std::vector<std::pair<pm::LONG, pm::LONG>>;

class IconButtonTest : public DialogTest {
 protected:
  // The base set-up must run first, and button_ can be looked up only once Open has made the
  // dialog.
  void SetUp() override {
    DialogTest::SetUp();
    Open(&PlainDialog, resources_, kKeyDialogTemplate);
    button_ = WinWindowFromID(dialog_, pm::DID_OK);
  }
  // Takes the recorded draws and keeps those of the OK button, in order. Taking them empties the
  // record, so a second call reports only what was drawn since the first.
  std::vector<std::pair<pm::LONG, pm::LONG>> Drawn() {
    std::vector<std::pair<pm::LONG, pm::LONG>> at;
    for (const PointerDraw& draw : TakePointerDraws()) {
      if (draw.hwnd == button_) at.emplace_back(draw.x, draw.y);
    }
    return at;
  }
  pm::HWND button_ = 0;
};

TEST_F(IconButtonTest, SubButtonDrawsThePictureAndShiftsItWhilePressed) {
  const pm::MRESULT previous = SubButton(dialog_, pm::DID_OK);
  EXPECT_EQ(previous, reinterpret_cast<pm::MRESULT>(&DefaultControlProcedure));
  Widget(pm::DID_OK)->repaint();
  EXPECT_EQ(Drawn(), (Positions{{3, 3}}));
  WinSendMsg(button_, pm::BM_SETHILITE, 1, 0);
  WinSendMsg(button_, pm::BM_SETHILITE, 0, 0);
  WinSendMsg(button_, pm::BM_SETDEFAULT, 1, 0);
  // One draw per message: held down, the picture moves from (3, 3) to (4, 2), one pixel right and
  // one down, since y counts from the bottom edge. Letting go and becoming the default each draw
  // it at (3, 3) again.
  EXPECT_EQ(Drawn(), (Positions{{4, 2}, {3, 3}, {3, 3}}));
  EXPECT_TRUE(As<QPushButton>(pm::DID_OK)->isDefault());
}

TEST_F(IconButtonTest, ThePictureIsOnTheButtonNearItsLowerLeftCorner) {
  SubButton(dialog_, pm::DID_OK);
  QWidget* button = Widget(pm::DID_OK);
  const QImage plain = button->grab().toImage();
  // The pointer resource has the same id as the button.
  const QImage picture = ResourceImage(resources_, QVRT_POINTER, pm::DID_OK);
  ASSERT_FALSE(picture.isNull());
  // Pixel (8, 8) of the picture lies at x = 3 + 8, y = height - 3 - 16 + 8 in Qt's terms.
  const QColor want = picture.pixelColor(8, 8);
  const QColor got = plain.pixelColor(3 + 8, button->height() - 3 - picture.height() + 8);
  EXPECT_NEAR(got.red(), want.red(), 40);
  EXPECT_NEAR(got.green(), want.green(), 40);
  EXPECT_NEAR(got.blue(), want.blue(), 40);
}

TEST_F(IconButtonTest, AMissingButtonOrPointerLeavesThingsAsTheyWere) {
  const std::size_t pointers = platform::win::testing::LivePointerCount();
  EXPECT_EQ(SubButton(dialog_, 9999), 0u) << "no such button";
  // Button 421 exists but has no pointer resource, so this fails later than the call above. The
  // next check shows that the button's procedure was not replaced.
  EXPECT_EQ(SubButton(dialog_, 421), 0u) << "no pointer 421";
  EXPECT_EQ(FindWindow(WinWindowFromID(dialog_, 421))->procedure, &DefaultControlProcedure);
  EXPECT_EQ(platform::win::testing::LivePointerCount(), pointers);
}

TEST_F(IconButtonTest, DestroyingTheDialogReleasesItsPointers) {
  const std::size_t pointers = platform::win::testing::LivePointerCount();
  // The elements of a braced list in a range-for must share one type, hence the cast of 404.
  for (pm::USHORT id : {pm::DID_OK, pm::DID_CANCEL, static_cast<pm::USHORT>(404)}) SubButton(dialog_, id);
  // Counted against the number at the start, so pointers alive before the test do not matter.
  EXPECT_EQ(platform::win::testing::LivePointerCount(), pointers + 3);
  WinDestroyWindow(dialog_);
  EXPECT_EQ(platform::win::testing::LivePointerCount(), pointers);
}

}  // namespace
}  // namespace quarvel::dialogs::testing
