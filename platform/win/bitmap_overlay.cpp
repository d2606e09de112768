/*
 * Shows a picture over a window by giving its widget one child that paints the image. The child is
 * found again by its object name, so the window's record holds nothing about it, and Qt deletes it
 * along with its parent. An event filter on the parent keeps the two the same size.
 */
#include "platform/win/bitmap_overlay.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include "platform/win/module_resources.h"
#include "platform/win/window_table.h"
#include "resources/qvres.h"

namespace quarvel::platform::win {

namespace {

const char* const kOverlayName = "qv-bitmap-overlay";

// A child that covers its parent and paints the image stretched to it; it takes no input.
class Overlay final : public QWidget {
 public:
  Overlay(QWidget* parent, QImage image) : QWidget(parent), image_(std::move(image)) {
    setObjectName(kOverlayName);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    // Qt does not show a child added to a visible parent by itself, and raise() puts it above the
    // siblings that exist by now.
    show();
    raise();
  }

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
    return false;
  }
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), image_);
  }

 private:
  QImage image_;
};

// Overlay declares no Q_OBJECT, so the type matches any QWidget and the name is what singles it
// out. Nested widgets may have overlays of their own, hence direct children only.
Overlay* OverlayOf(QWidget* widget) {
  return widget->findChild<Overlay*>(kOverlayName, Qt::FindDirectChildrenOnly);
}

}  // namespace

pm::BOOL ShowBitmapOver(pm::HWND hwnd, pm::HMODULE module, pm::ULONG id) {
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->widget == nullptr) return pm::kFalse;
  if (OverlayOf(window->widget) != nullptr) return pm::kTrue;
  QImage image = ResourceImage(module, QVRT_BITMAP, id);
  if (image.isNull()) return pm::kFalse;
  new Overlay(window->widget, std::move(image));
  return pm::kTrue;
}

void QueryBitmapOver(pm::HWND hwnd, pm::LONG* cx, pm::LONG* cy) {
  *cx = 0;
  *cy = 0;
  Window* window = FindWindow(hwnd);
  Overlay* overlay = window == nullptr || window->widget == nullptr ? nullptr : OverlayOf(window->widget);
  if (overlay == nullptr) return;
  *cx = overlay->width();
  *cy = overlay->height();
}

}  // namespace quarvel::platform::win
