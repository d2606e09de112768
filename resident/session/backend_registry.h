// The desktops Quarvel has back ends for, in the order they are tried (see
// desktop_backend.h for how to add one).
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <string>

#include "resident/session/desktop_backend.h"

namespace quarvel::resident {

struct BackendEntry {
  const char* name;
  // Whether this session looks like the desktop's: reads the environment, never connects.
  bool (*matches)();
  // Connects. Null, with `error` set, when the desktop does not answer.
  std::unique_ptr<DesktopBackend> (*open)(std::string* error);
  // For a desktop whose back end needs a part the user installs or enables (GNOME's
  // Shell extension): when it matches but cannot open, `error` is the whole advice, said
  // as it is, and these resource strings go to the main window instead of the general
  // notice (with Xwayland, without). 0: the general notice.
  pm::ULONG notice = 0;
  pm::ULONG noticeNoX11 = 0;
};

// The back ends for a Wayland session, most specific first.
std::span<const BackendEntry> WaylandBackends();

// X11: the session's display, or Xwayland where no Wayland back end fits.
std::unique_ptr<DesktopBackend> OpenX11Backend(std::string* error);

// True when the variable is set and not empty.
bool EnvironmentSet(const char* name);

// Whether one of the desktop names $XDG_CURRENT_DESKTOP lists (separated by colons) is
// one `wanted` takes.
bool CurrentDesktopIs(const std::function<bool(const std::string& name)>& wanted);

}  // namespace quarvel::resident
