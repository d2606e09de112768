// The product information dialog on the real window layer: its alternating line, by the
// timer and by mouse clicks, the picture over control 401 and the icon on OK.
#include <QElapsedTimer>
#include <QMouseEvent>

#include "platform/win/bitmap_overlay.h"
#include "platform/win/frame_window.h"
#include "resident/product_dialog.h"
#include "resident/resident_state.h"
#include "tests/dialogs/dialog_driver.h"

namespace quarvel::resident {
namespace {

constexpr const char* kFirst = "Quarvel: hot keys for the whole desktop";  // string 4003
constexpr const char* kSecond = "Press a key to reach any program or window";  // string 4012

class ProductDialog : public quarvel::testing::DialogTest {
 protected:
  void SetUp() override {
    DialogTest::SetUp();
    Resident().resources = resources_;
  }
  void TearDown() override {
    Resident().resources = 0;
    DialogTest::TearDown();
  }

  static std::string Line(pm::HWND dialog) { return Text(dialog, product_control::kText); }

  static void Click(pm::HWND dialog, Qt::MouseButton button) {
    QWidget* widget = platform::win::FindWindow(dialog)->widget;
    const QPointF at(5, 5);  // the dialog's margin, where no control lies
    QMouseEvent press(QEvent::MouseButtonPress, at, widget->mapToGlobal(at), button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, widget->mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &press);
    QCoreApplication::sendEvent(widget, &release);
  }
};

TEST_F(ProductDialog, TheLineAlternatesWithEveryClickAndEveryTimerTick) {
  Run(&ProductDialogProc, kProductDialogTemplate, [&](pm::HWND dialog) {
    EXPECT_EQ(Line(dialog), kFirst) << "at once";
    Click(dialog, Qt::LeftButton);
    EXPECT_EQ(Line(dialog), kSecond);
    Click(dialog, Qt::RightButton);
    EXPECT_EQ(Line(dialog), kFirst);
    Click(dialog, Qt::MiddleButton);
    EXPECT_EQ(Line(dialog), kSecond);
    platform::win::WinSendMsg(dialog, pm::WM_TIMER, 7, 0);  // any timer
    EXPECT_EQ(Line(dialog), kFirst);

    // The dialog's own timer ticks about once a second.
    QElapsedTimer clock;
    clock.start();
    while (Line(dialog) == kFirst && clock.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    EXPECT_EQ(Line(dialog), kSecond);
    EXPECT_GE(clock.elapsed(), 500) << "not at once";
  });
}

TEST_F(ProductDialog, ThePictureCoversControl401AtItsSizeAndOkHasItsIcon) {
  const pm::ULONG result = Run(&ProductDialogProc, kProductDialogTemplate, [&](pm::HWND dialog) {
    Pump();  // the first paint posts the drawing of the picture
    const pm::HWND picture = platform::win::WinWindowFromID(dialog, product_control::kPicture);
    QWidget* control = platform::win::FindWindow(picture)->widget;
    pm::LONG cx = 0;
    pm::LONG cy = 0;
    platform::win::QueryBitmapOver(picture, &cx, &cy);
    EXPECT_EQ(cx, control->width());
    EXPECT_EQ(cy, control->height());
    EXPECT_GT(cx, 0);

    const pm::HWND ok = platform::win::WinWindowFromID(dialog, pm::DID_OK);
    EXPECT_NE(platform::win::WinQueryWindowPtr(ok, pm::QWL_USER), nullptr) << "OK is an icon button";
    Command(dialog, pm::DID_OK);  // the default processing ends the dialog
  });
  EXPECT_EQ(result, pm::DID_OK);
}

}  // namespace
}  // namespace quarvel::resident
