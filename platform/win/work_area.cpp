#include "platform/win/work_area.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <algorithm>

namespace quarvel::platform::win {

namespace {

// A title bar and thin borders, for when no window of ours has been framed yet.
constexpr QMargins kUsualFrame(4, 28, 4, 4);

// Moves `rect` so that it starts inside `area`, after shrinking it to fit.
QRect Clamp(QRect rect, QRect area) {
  rect.setWidth(std::min(rect.width(), area.width()));
  rect.setHeight(std::min(rect.height(), area.height()));
  rect.moveLeft(std::clamp(rect.left(), area.left(), area.right() + 1 - rect.width()));
  rect.moveTop(std::clamp(rect.top(), area.top(), area.bottom() + 1 - rect.height()));
  return rect;
}

QMargins FrameOf(const QWidget* window) {
  if (window->windowHandle() != nullptr && !window->windowHandle()->frameMargins().isNull()) {
    return window->windowHandle()->frameMargins();
  }
  for (const QWidget* other : QApplication::topLevelWidgets()) {
    if (other != window && other->isVisible() && other->windowHandle() != nullptr &&
        !other->windowHandle()->frameMargins().isNull()) {
      return other->windowHandle()->frameMargins();
    }
  }
  return kUsualFrame;
}

}  // namespace

QRect PlaceInside(QSize size, QMargins frame, QRect area, std::optional<QRect> owner,
                  Placement placement) {
  QRect framed(QPoint(0, 0), size.grownBy(frame));
  if (!owner) {
    framed.moveCenter(area.center());
  } else if (placement == Placement::kCenteredOn) {
    framed.moveCenter(owner->center());
  } else {
    // On the side with more room; where even that is too narrow, the window is moved in
    // over the owner as far as it must.
    framed.moveTop(owner->top());
    const int roomRight = area.right() - owner->right();
    const int roomLeft = owner->left() - area.left();
    if (roomRight >= framed.width() || roomRight >= roomLeft) {
      framed.moveLeft(owner->right() + 1);
    } else {
      framed.moveRight(owner->left() - 1);
    }
  }
  QRect client = Clamp(framed, area).marginsRemoved(frame);
  client.setWidth(std::max(client.width(), 1));
  client.setHeight(std::max(client.height(), 1));
  return client;
}

QRect WorkArea(const QWidget* widget) {
  const QScreen* screen = widget != nullptr ? widget->screen() : nullptr;
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  return screen == nullptr ? QRect(0, 0, 640, 480) : screen->availableGeometry();
}

namespace {

// Once the window manager has framed a window placed with an estimated frame, checks the
// placement with the real frame and moves the window in if it reaches out after all. The
// frame shows no event of its own (the client does not move), so it is looked for a few
// times after the window is shown.
class FrameCheck final : public QObject {
 public:
  explicit FrameCheck(QWidget* window) : QObject(window), window_(window) {
    timer_.setInterval(50);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] { Check(); });
    timer_.start();
  }

 private:
  void Check() {
    const QWindow* handle = window_->windowHandle();
    const bool framed = window_->isVisible() && handle != nullptr && !handle->frameMargins().isNull();
    if (!framed && ++tries_ < 40) return;
    timer_.stop();
    deleteLater();
    if (!framed) return;
    const QRect area = WorkArea(window_);
    const QRect outer = window_->frameGeometry();
    if (!area.contains(outer)) {
      window_->setGeometry(Clamp(outer, area).marginsRemoved(handle->frameMargins()));
    }
  }

  QWidget* window_;
  QTimer timer_;
  int tries_ = 0;
};

}  // namespace

void PlaceInWorkArea(QWidget* window, const QWidget* owner, Placement placement) {
  if (window == nullptr) return;
  std::optional<QRect> ownerRect;
  if (owner != nullptr && owner->isVisible()) ownerRect = owner->frameGeometry();
  const QWindow* handle = window->windowHandle();
  if (handle == nullptr || handle->frameMargins().isNull()) new FrameCheck(window);
  window->setGeometry(PlaceInside(window->size(), FrameOf(window),
                                  WorkArea(owner != nullptr ? owner : window), ownerRect,
                                  placement));
}

}  // namespace quarvel::platform::win
