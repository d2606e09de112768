// Keeping the program's own top-level windows (help, dialogs) inside the screen's work
// area: the screen less the panels and docks the window manager reserves room for.
//
// A window is placed before it is shown, with its window-manager frame counted: a window
// larger than the work area is made smaller, and one that would reach past an edge is
// moved in.
#pragma once

#include <QMargins>
#include <QRect>
#include <QWidget>
#include <optional>

namespace quarvel::platform::win {

enum class Placement {
  kBeside,      // next to the owner: on its right when there is room, else on its left
  kCenteredOn,  // centred over the owner
};

// Where a window of client size `size`, framed by `frame`, goes inside `area`: by
// `placement` relative to the owner's frame rectangle, or centred in the area without an
// owner. Returns the client geometry (the frame's rectangle less `frame`).
QRect PlaceInside(QSize size, QMargins frame, QRect area, std::optional<QRect> owner,
                  Placement placement);

// The work area of the screen `widget` is on (the primary screen when it has none).
QRect WorkArea(const QWidget* widget);

// Places the top-level `window` inside the work area, by `placement` relative to `owner`
// when the owner is shown. The frame of a window not shown yet is taken to be like that
// of the program's other shown windows.
void PlaceInWorkArea(QWidget* window, const QWidget* owner, Placement placement);

}  // namespace quarvel::platform::win
