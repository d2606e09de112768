// The Qt widgets behind a frame and its client: they turn Qt's events into the messages
// of the window procedures.
#pragma once

#include <QPainter>
#include <QWidget>

#include "platform/win/win_defs.h"
#include "platform/win/x11_window.h"

namespace quarvel::platform::win {

class FrameWidget final : public QWidget {
 public:
  FrameWidget(pm::HWND frame, Qt::WindowFlags flags, const x11::FrameFunctions& functions);

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  pm::HWND frame_;
  x11::FrameFunctions functions_;
};

class ClientWidget final : public QWidget {
 public:
  ClientWidget(pm::HWND client, QWidget* parent);

  // The painter of the paint in progress, null outside WM_PAINT.
  QPainter* Painter() const { return painter_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  pm::HWND client_;
  QPainter* painter_ = nullptr;
};

}  // namespace quarvel::platform::win
