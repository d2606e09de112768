// The keyboard focus is plain to see: a focused list and an unfocused one, and a focused
// push button and the default one, look clearly different, not one pixel apart.
#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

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

TEST_F(FocusStyleTest, FocusedListsAndButtonsLookClearlyDifferent) {
  QDialog window;
  auto* layout = new QHBoxLayout(&window);
  QListWidget* lists[2];
  for (QListWidget*& list : lists) {
    list = new QListWidget(&window);
    list->addItems({"Quote", "Comma", "Minus"});
    list->setCurrentRow(1);
    list->setFixedSize(120, 80);
    layout->addWidget(list);
  }
  auto* plain = new QPushButton("Cancel", &window);
  auto* standard = new QPushButton("Cancel", &window);
  auto* focused = new QPushButton("Cancel", &window);
  for (QPushButton* button : {plain, standard, focused}) {
    button->setFixedSize(110, 26);
    button->setAutoDefault(false);
    layout->addWidget(button);
  }
  standard->setDefault(true);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

  lists[0]->setFocus();
  Pump();
  const QImage focusedList = lists[0]->grab().toImage();
  const QImage otherList = lists[1]->grab().toImage();
  EXPECT_GT(ClearlyDifferentPixels(focusedList, otherList), 600) << "frame and selection both tell";

  focused->setFocus();
  Pump();
  const QImage focusedButton = focused->grab().toImage();
  EXPECT_GT(ClearlyDifferentPixels(focusedButton, plain->grab().toImage()), 150);
  EXPECT_GT(ClearlyDifferentPixels(focusedButton, standard->grab().toImage()), 150)
      << "the focus is not the default button's look";
}

}  // namespace
}  // namespace quarvel::dialogs::testing
