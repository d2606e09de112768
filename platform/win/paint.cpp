/*
 * Maps numeric handles to presentation spaces and bitmaps, and draws with them through QPainter. A
 * space joins a widget to the painter of a running paint, or to none when it serves for measuring.
 * Drawing calls look their handles up first and convert from lower-left to top-left coordinates.
 * The tables and the handle counter have no lock, so the calls belong on one thread. Each space is
 * to be ended or released, which removes its record but leaves the painter alone.
 */
#include "platform/win/paint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QImage>
#include <QStyle>
#include <cstring>
#include <map>

#include "platform/win/dialog_controls.h"
#include "platform/win/frame_widgets.h"
#include "platform/win/module_resources.h"
#include "platform/win/window_table.h"
#include "resources/qvres.h"

namespace quarvel::platform::win {

namespace {

// The space owns neither member. QPointer turns null when the widget is destroyed; the painter is
// a plain pointer, so a space must not be used beyond the paint it was made in.
struct PresentationSpace {
  QPointer<QWidget> widget;
  QPainter* painter = nullptr;  // set while painting
};

std::map<pm::HPS, PresentationSpace>& Spaces() {
  static std::map<pm::HPS, PresentationSpace> spaces;
  return spaces;
}
std::map<pm::HBITMAP, QImage>& Bitmaps() {
  static std::map<pm::HBITMAP, QImage> bitmaps;
  return bitmaps;
}
// Spaces and bitmaps draw from the same counter, so a handle of one kind is not found in the
// other's table. It starts at 1 because 0 reports failure.
pm::ULONG nextHandle = 1;

pm::HPS NewSpace(QWidget* widget, QPainter* painter) {
  const pm::HPS hps = nextHandle++;
  Spaces()[hps] = {widget, painter};
  return hps;
}

// A space whose widget has gone counts as unknown, though its record stays until WinEndPaint
// erases it.
PresentationSpace* FindSpace(pm::HPS hps) {
  const auto found = Spaces().find(hps);
  return found == Spaces().end() || found->second.widget == nullptr ? nullptr : &found->second;
}

}  // namespace

pm::HPS WinBeginPaint(pm::HWND hwnd, pm::HPS, pm::RECTL* update) {
  Window* window = FindWindow(hwnd);
  auto* client = window == nullptr ? nullptr : dynamic_cast<ClientWidget*>(window->widget.data());
  // The client widget must have a painter at this moment; otherwise there is nothing to draw on
  // and no space is made.
  if (client == nullptr || client->Painter() == nullptr) return 0;
  if (update != nullptr) *update = {0, 0, client->width(), client->height()};
  return NewSpace(client, client->Painter());
}

pm::BOOL WinEndPaint(pm::HPS hps) { return Spaces().erase(hps) != 0 ? pm::kTrue : pm::kFalse; }

pm::HPS WinGetPS(pm::HWND hwnd) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return 0;
  // A control keeps one painter for its paint event, made on first use and shared by later spaces.
  // Outside that event the space has no painter, and WinDrawPointer collects pictures in overdraw
  // instead.
  if (ControlData* control = window->control.get()) {
    if (control->paintEvent != nullptr) {
      // During the control's paint, after it painted itself: draw on it.
      if (control->painter == nullptr) control->painter = new QPainter(window->widget);
      return NewSpace(window->widget, control->painter);
    }
    control->overdraw.clear();  // what is drawn now is drawn over the control as it stands
  }
  return NewSpace(window->widget, nullptr);
}

bool PresentationSpaceOf(pm::HPS hps, QWidget** widget, QPainter** painter) {
  PresentationSpace* space = FindSpace(hps);
  if (space == nullptr) return false;
  *widget = space->widget;
  *painter = space->painter;
  return true;
}

pm::BOOL WinReleasePS(pm::HPS hps) { return WinEndPaint(hps); }

pm::HBITMAP GpiLoadBitmap(pm::HPS, pm::HMODULE module, pm::ULONG id, pm::LONG cx, pm::LONG cy) {
  QImage image = ResourceImage(module, QVRT_BITMAP, id);
  if (image.isNull()) return 0;
  // Both sizes must be positive to stretch: 32 by 32 scales a 16 by 16 image, while 32 by 0 leaves
  // it as it is.
  if (cx > 0 && cy > 0 && image.size() != QSize(cx, cy)) {
    image = image.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  const pm::HBITMAP bitmap = nextHandle++;
  Bitmaps()[bitmap] = std::move(image);
  return bitmap;
}

pm::BOOL GpiDeleteBitmap(pm::HBITMAP bitmap) {
  return Bitmaps().erase(bitmap) != 0 ? pm::kTrue : pm::kFalse;
}

bool QueryBitmapSize(pm::HBITMAP bitmap, pm::LONG* cx, pm::LONG* cy) {
  const auto found = Bitmaps().find(bitmap);
  if (found == Bitmaps().end()) return false;
  if (cx != nullptr) *cx = found->second.width();
  if (cy != nullptr) *cy = found->second.height();
  return true;
}

pm::BOOL WinDrawBitmap(pm::HPS hps, pm::HBITMAP bitmap, const pm::RECTL*, const pm::POINTL* at,
                       pm::LONG, pm::LONG, pm::ULONG) {
  PresentationSpace* space = FindSpace(hps);
  const auto found = Bitmaps().find(bitmap);
  if (space == nullptr || space->painter == nullptr || found == Bitmaps().end()) return pm::kFalse;
  const QImage& image = found->second;
  // Without a point the bitmap goes to (0, 0). For a widget 100 high, an image 20 high and y = 10,
  // Qt's top is 100 - 10 - 20 = 70.
  const pm::LONG x = at == nullptr ? 0 : at->x;
  const pm::LONG y = at == nullptr ? 0 : at->y;
  // From the lower-left corner upwards to Qt's top-left corner downwards.
  space->painter->drawImage(QPoint(x, space->widget->height() - y - image.height()), image);
  return pm::kTrue;
}

pm::LONG WinDrawText(pm::HPS hps, pm::LONG length, const char* text, pm::RECTL* rect, pm::LONG,
                     pm::LONG, pm::ULONG flags) {
  PresentationSpace* space = FindSpace(hps);
  if (space == nullptr || text == nullptr || rect == nullptr) return 0;
  // Lengths count UTF-8 bytes, not characters; any negative length means up to the terminating
  // null.
  const auto bytes = length < 0 ? static_cast<pm::LONG>(std::strlen(text)) : length;
  const QString string = QString::fromUtf8(text, bytes);
  const QFontMetrics metrics(space->widget->font());
  const int width = metrics.horizontalAdvance(string);
  const int height = metrics.height();
  // One edge stays fixed and the other moves. With a text height of 15, yTop = 40 gives yBottom =
  // 25; with DT_BOTTOM, yBottom = 10 gives yTop = 25.
  if ((flags & pm::DT_QUERYEXTENT) != 0) {
    if ((flags & pm::DT_BOTTOM) != 0) rect->yTop = rect->yBottom + height;
    else rect->yBottom = rect->yTop - height;
    rect->xRight = rect->xLeft + width;
    return bytes;
  }
  // A space without a painter draws nothing, yet the byte count is still returned.
  if (space->painter != nullptr) {
    // yTop is measured from the lower edge: in a widget 100 high, yTop = 40 lies 60 below Qt's
    // top.
    const int top = space->widget->height() - rect->yTop;
    space->painter->drawText(QRect(rect->xLeft, top, rect->xRight - rect->xLeft, rect->yTop - rect->yBottom),
                             ((flags & pm::DT_BOTTOM) != 0 ? Qt::AlignBottom : Qt::AlignTop) | Qt::AlignLeft,
                             string);
  }
  return bytes;
}

pm::LONG WinQuerySysValue(pm::HWND, pm::LONG index) {
  if (index != pm::SV_CXBORDER) return 0;
  const int frame = QApplication::style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  // A style may report no frame; callers still get a border of at least 1.
  return frame > 0 ? frame : 1;
}

}  // namespace quarvel::platform::win
