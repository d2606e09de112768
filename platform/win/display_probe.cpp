#include "platform/win/display_probe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace quarvel::platform::win {

namespace {

std::string Variable(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read before Qt starts
  return value == nullptr ? std::string() : std::string(value);
}

// The platform plug-ins Qt tries, in its order: those QT_QPA_PLATFORM names (each without
// its options), else X11, after Wayland in a Wayland session.
std::vector<std::string> PlatformsQtTries() {
  std::vector<std::string> names;
  const std::string chosen = Variable("QT_QPA_PLATFORM");
  if (chosen.empty()) {
    if (Variable("XDG_SESSION_TYPE") == "wayland") names.emplace_back("wayland");
    names.emplace_back("xcb");
    return names;
  }
  for (std::size_t start = 0; start <= chosen.size();) {
    const std::size_t end = std::min(chosen.find(';', start), chosen.size());
    const std::string entry = chosen.substr(start, end - start);
    names.push_back(entry.substr(0, entry.find(':')));
    start = end + 1;
  }
  return names;
}

// As the Wayland client library finds the compositor: a socket handed over, else the socket
// WAYLAND_DISPLAY names (wayland-0 when unset), absolute or in XDG_RUNTIME_DIR.
std::string WaylandProblem() {
  if (!Variable("WAYLAND_SOCKET").empty()) return {};
  std::string name = Variable("WAYLAND_DISPLAY");
  if (name.empty()) name = "wayland-0";
  std::string path = name;
  if (name.front() != '/') {
    const std::string runtime = Variable("XDG_RUNTIME_DIR");
    if (runtime.empty()) return "no Wayland display (XDG_RUNTIME_DIR is not set)";
    path = runtime + "/" + name;
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return "cannot reach the Wayland display " + name;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const bool reached =
      fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  if (fd >= 0) ::close(fd);
  return reached ? std::string() : "cannot reach the Wayland display " + name;
}

}  // namespace

DisplayProbe::DisplayProbe() {
  for (const std::string& platform : PlatformsQtTries()) {
    std::string problem;
    if (platform == "xcb") {
      problem = X11Problem();
    } else if (platform == "wayland" || platform.rfind("wayland-", 0) == 0) {
      problem = WaylandProblem();
    }
    if (problem.empty()) {  // this one starts, or needs no display
      problem_.clear();
      return;
    }
    problem_ += (problem_.empty() ? "" : ", and ") + problem;
  }
}

DisplayProbe::~DisplayProbe() {
  if (x11_ != nullptr) xcb_disconnect(x11_);
}

std::string DisplayProbe::X11Problem() {
  const std::string display = Variable("DISPLAY");
  if (display.empty()) return "no X display (DISPLAY is not set)";
  xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection) != 0) {
    xcb_disconnect(connection);
    return "cannot reach the X display " + display;
  }
  if (x11_ != nullptr) xcb_disconnect(x11_);
  x11_ = connection;
  return {};
}

}  // namespace quarvel::platform::win
