// Mouse clicks on the items of a list widget, as a user makes them: real press and release
// events on the list's viewport, at the middle of the item as it is drawn.
#pragma once

#include <QApplication>
#include <QListWidget>
#include <QTest>

namespace quarvel::testing {

inline QPoint ItemCentre(QListWidget* list, int row) {
  QListWidgetItem* item = list->item(row);
  list->scrollToItem(item);
  return list->visualItemRect(item).center();
}

inline void ClickItem(QListWidget* list, int row, Qt::KeyboardModifiers modifiers = {}) {
  const QPoint at = ItemCentre(list, row);
  QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, at);
  QCoreApplication::processEvents();
}

inline void DoubleClickItem(QListWidget* list, int row) {
  const QPoint at = ItemCentre(list, row);
  // A double click as Qt delivers it from the window system: a click, then the second
  // press, its double-click event and its release.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mousePress(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
  QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, at);
  QCoreApplication::processEvents();
}

}  // namespace quarvel::testing
