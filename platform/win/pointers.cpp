/*
 * Holds the loaded pointer pictures by handle, draws them, and switches the mouse cursor between
 * arrow and wait. WinDrawPointer paints at once when its space has a painter; for a control
 * outside its paint it stores the handle and position, which DrawPointerAt resolves later. System
 * pointers are bare handle values without a picture, so WinSetPointer accepts them but drawing and
 * destroying do not. All state sits in one table without a lock.
 */
#include "platform/win/pointers.h"

#include <QApplication>
#include <QCursor>
#include <QImage>
#include <map>

#include "platform/win/dialog_controls.h"
#include "platform/win/module_resources.h"
#include "platform/win/paint.h"
#include "platform/win/win_testing.h"
#include "platform/win/window_table.h"
#include "resources/qvres.h"

namespace quarvel::platform::win {

namespace {

// System pointers carry handles above every loaded one.
inline constexpr pm::HPOINTER kSystemPointerBase = 0xFFFF0000u;

struct PointerTable {
  std::map<pm::HPOINTER, QImage> images;
  pm::HPOINTER next = 1;
  std::vector<testing::PointerDraw> draws;
  bool waitShown = false;
};

PointerTable& Pointers() {
  static PointerTable table;
  return table;
}

// The result points into the map and holds until that pointer is destroyed; loading others does
// not move it.
const QImage* ImageOf(pm::HPOINTER pointer) {
  const auto found = Pointers().images.find(pointer);
  return found == Pointers().images.end() ? nullptr : &found->second;
}

}  // namespace

pm::HPOINTER WinLoadPointer(pm::HWND, pm::HMODULE module, pm::ULONG id) {
  QImage image = ResourceImage(module, QVRT_POINTER, id);
  if (image.isNull()) return 0;
  PointerTable& table = Pointers();
  const pm::HPOINTER pointer = table.next++;
  table.images.emplace(pointer, std::move(image));
  return pointer;
}

pm::BOOL WinDestroyPointer(pm::HPOINTER pointer) {
  return Pointers().images.erase(pointer) != 0 ? pm::kTrue : pm::kFalse;
}

pm::BOOL WinDrawPointer(pm::HPS hps, pm::LONG x, pm::LONG y, pm::HPOINTER pointer, pm::ULONG) {
  const QImage* image = ImageOf(pointer);
  QWidget* widget = nullptr;
  QPainter* painter = nullptr;
  if (image == nullptr || !PresentationSpaceOf(hps, &widget, &painter)) return pm::kFalse;
  Window* window = FindWindowOfWidget(widget);
  // Noted before any painting, so a recorded draw may have had no painter; a widget without a
  // known window is recorded as 0.
  if (testing::IsRecording()) Pointers().draws.push_back({window == nullptr ? 0 : window->handle, pointer, x, y});
  const PendingPointer picture{pointer, x, y};
  if (painter != nullptr) {
    DrawPointerAt(*painter, *widget, picture);
  } else if (window != nullptr && window->control != nullptr) {
    window->control->overdraw.push_back(picture);
    // Asks Qt for a later paint event instead of painting here.
    widget->update();
  }
  return pm::kTrue;
}

void DrawPointerAt(QPainter& painter, const QWidget& widget, const PendingPointer& picture) {
  const QImage* image = ImageOf(picture.pointer);
  // A kept picture holds only the handle, so its pointer may have been destroyed before the paint;
  // then nothing is drawn.
  if (image == nullptr) return;
  // The window's origin is its lower-left corner; Qt's is the upper-left one.
  const int top = widget.height() - picture.y - image->height();
  painter.drawImage(QPoint(picture.x, top), *image);
}

pm::HPOINTER WinQuerySysPointer(pm::HWND, pm::LONG id, pm::BOOL) {
  return id == pm::SPTR_ARROW || id == pm::SPTR_WAIT ? kSystemPointerBase + static_cast<pm::HPOINTER>(id) : 0;
}

pm::BOOL WinSetPointer(pm::HWND, pm::HPOINTER pointer) {
  PointerTable& table = Pointers();
  const bool wait = pointer == kSystemPointerBase + pm::SPTR_WAIT;
  if (pointer != kSystemPointerBase + pm::SPTR_ARROW && !wait) return pm::kFalse;
  // Qt stacks override cursors, so each one set needs one restore. Skipping repeats keeps them
  // paired: wait, wait, arrow sets one cursor and restores one.
  if (wait == table.waitShown) return pm::kTrue;
  if (QApplication::instance() != nullptr) {
    if (wait) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }
  table.waitShown = wait;
  return pm::kTrue;
}

namespace testing {

// Hands the recorded draws over and leaves an empty list for the next call.
std::vector<PointerDraw> TakePointerDraws() { return std::exchange(Pointers().draws, {}); }
std::size_t LivePointerCount() { return Pointers().images.size(); }
bool WaitPointerShown() { return Pointers().waitShown; }

}  // namespace testing

}  // namespace quarvel::platform::win
