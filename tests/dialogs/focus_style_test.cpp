// The keyboard focus is plain to see: a focused list and an unfocused one, and a focused
// push button and the default one, look clearly different, not one pixel apart.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "platform/win/dialog_window.h"
#include "tests/dialogs/dialog_fixture.h"

namespace quarvel::dialogs::testing {
namespace {

using FocusStyleTest = DialogTest;

// The pixels whose colour differs by more than a glance would miss.
int ClearlyDifferentPixels(const QImage& a, const QImage& b) {
  const QImage left = a.convertToFormat(QImage::Format_RGB32);
  const QImage right = b.convertToFormat(QImage::Format_RGB32).scaled(left.size());
  int count = 0;
  for (int y = 0; y < left.height(); ++y) {
    for (int x = 0; x < left.width(); ++x) {
      const QRgb p = left.pixel(x, y);
      const QRgb q = right.pixel(x, y);
      const int distance = std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                           std::abs(qBlue(p) - qBlue(q));
      if (distance > 90) ++count;
    }
  }
  return count;
}

// On a dialog of the layer: the same list focused and not, and the same push button
// plain, as the default button and focused.
TEST_F(FocusStyleTest, FocusedListsAndButtonsLookClearlyDifferent) {
  Open(&platform::win::WinDefDlgProc, TestModule(), 100);
  QWidget* window = Widget(10)->window();
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  auto* list = As<QListWidget>(10);
  list->addItems({"Quote", "Comma", "Minus"});
  list->setCurrentRow(1);
  auto* button = As<QPushButton>(16);
  auto* other = As<QPushButton>(19);
  other->setDefault(false);

  Widget(12)->setFocus();
  Pump();
  const QImage listUnfocused = list->grab().toImage();
  const QImage plain = button->grab().toImage();
  button->setDefault(true);
  Pump();
  const QImage standard = button->grab().toImage();
  button->setDefault(false);

  list->setFocus();
  Pump();
  EXPECT_GT(ClearlyDifferentPixels(list->grab().toImage(), listUnfocused), 600)
      << "frame and selection both tell";
  button->setFocus();
  Pump();
  const QImage focused = button->grab().toImage();
  EXPECT_GT(ClearlyDifferentPixels(focused, plain), 150);
  EXPECT_GT(ClearlyDifferentPixels(focused, standard), 150) << "the focus is not the default button's look";
}

}  // namespace
}  // namespace quarvel::dialogs::testing
