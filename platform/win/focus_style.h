// The style of every window: the platform's own, with the keyboard focus made plain to see.
//
// Left alone, a focused list and an unfocused one look the same (both show their selection
// in the highlight colour), and a focused push button looks much like the default one.
// Here the focused control gets a frame of its own in the highlight colour, a list without
// the focus shows its selection muted, and a focused button carries a clear focus frame
// inside its edge, which the default button (the one Enter presses) does not.
#pragma once

#include <QProxyStyle>

namespace quarvel::platform::win {

// Makes it the application's style, once. Called when the first dialog is made: the
// program's start, whose main window has no list or button, does not wait for it.
void UseFocusVisibleStyle();

class FocusVisibleStyle final : public QProxyStyle {
 public:
  using QProxyStyle::QProxyStyle;

  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;
  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget) const override;
  void polish(QWidget* widget) override;
  void unpolish(QWidget* widget) override;
};

}  // namespace quarvel::platform::win
