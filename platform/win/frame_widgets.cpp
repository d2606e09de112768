/*
 * Passes Qt's close, activation, F1 and paint events on as window messages to the handles the
 * widgets were made with. Messages are sent where the procedure must act within the event, and
 * posted for help, which can wait.
 */
#include "platform/win/frame_widgets.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QShowEvent>

#include "platform/win/messages.h"

namespace quarvel::platform::win {

FrameWidget::FrameWidget(pm::HWND frame, Qt::WindowFlags flags,
                         const x11::FrameFunctions& functions)
    : QWidget(nullptr, flags), frame_(frame), functions_(functions) {}

void FrameWidget::showEvent(QShowEvent* event) {
  // Qt sends this after creating the native window and before mapping it.
  if (!event->spontaneous()) x11::SetFrameFunctions(this, functions_);
  QWidget::showEvent(event);
}

void FrameWidget::closeEvent(QCloseEvent* event) {
  // The window manager's close button asks; the procedures decide (WM_CLOSE).
  event->ignore();
  WinSendMsg(frame_, pm::WM_CLOSE, 0, 0);
}

void FrameWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange) {
    WinSendMsg(frame_, pm::WM_ACTIVATE, isActiveWindow() ? pm::kTrue : pm::kFalse, frame_);
  }
  QWidget::changeEvent(event);
}

void FrameWidget::keyPressEvent(QKeyEvent* event) {
  // F1 with a modifier is left to Qt's normal key handling.
  if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
    WinPostMsg(frame_, pm::WM_SYSCOMMAND, pm::SC_HELPEXTENDED, 0);
    return;
  }
  QWidget::keyPressEvent(event);
}

ClientWidget::ClientWidget(pm::HWND client, QWidget* parent) : QWidget(parent), client_(client) {}

void ClientWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // The painter lives on this stack frame, so Painter() is set just for the send and cleared
  // before the painter ends.
  painter_ = &painter;
  WinSendMsg(client_, pm::WM_PAINT, 0, 0);
  painter_ = nullptr;
}

}  // namespace quarvel::platform::win
