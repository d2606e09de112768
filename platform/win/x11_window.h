// The few X11 properties and requests the layer needs for its own top-level windows and
// for giving the focus to another program's window. Every call does nothing (or answers
// empty) when the program does not run on an X server (Qt's offscreen platform).
#pragma once

#include <QWidget>
#include <cstdint>
#include <vector>

namespace quarvel::platform::win::x11 {

bool Available();

// The X window id of a top-level widget, 0 when it has none yet.
std::uint32_t WindowId(QWidget* topLevel);

// Adds or removes _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER: on the property
// itself while the window is not viewable (the window manager reads it when it manages
// the window) and always by request to the window manager (for a managed window).
void SetSkipStates(QWidget* topLevel, bool skipTaskbar, bool skipPager);

// What the window manager may offer on a frame's title bar and in its window menu.
struct FrameFunctions {
  bool title = true;
  bool systemMenu = true;
  bool minimize = false;
  bool maximize = false;
  bool resize = false;
};

// Writes _MOTIF_WM_HINTS from `functions`. Qt writes its own when it creates the native
// window, and always offers resizing there; a frame calls this before every map, so that
// the window manager reads the frame's own hints when it manages the window.
void SetFrameFunctions(QWidget* topLevel, const FrameFunctions& functions);

// _NET_CLIENT_LIST_STACKING: the managed windows from bottom to top.
std::vector<std::uint32_t> StackingOrder();

// Asks the window manager to activate the window (as a pager would).
void RequestActivation(std::uint32_t window);

}  // namespace quarvel::platform::win::x11
