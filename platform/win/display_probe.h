// Whether the display Qt is about to connect to answers. Qt ends the process (abort) when
// no platform plug-in it tries can reach its display; asking first lets the program end
// cleanly instead, with one line saying why.
#pragma once

#include <string>

struct xcb_connection_t;

namespace quarvel::platform::win {

// Probes at construction. An X connection that answered is held until the probe is
// destroyed: keep the probe until every X connection the program needs is made, since an
// X server whose last client leaves resets itself, and drops a connection made while it
// does.
class DisplayProbe {
 public:
  DisplayProbe();
  ~DisplayProbe();
  DisplayProbe(const DisplayProbe&) = delete;
  DisplayProbe& operator=(const DisplayProbe&) = delete;

  // Empty when a platform Qt will try reaches its display, or needs none (offscreen, ...);
  // else what could not be reached, as one phrase ("cannot reach the X display :59").
  const std::string& Problem() const { return problem_; }

 private:
  std::string X11Problem();

  std::string problem_;
  xcb_connection_t* x11_ = nullptr;
};

}  // namespace quarvel::platform::win
