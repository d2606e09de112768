// What quarvel tells its KDE watchdog (quarvel-kde-watchdog) over the socket that is the
// watchdog's standard input, one line each:
//   component NAME    a KGlobalAccel component whose actions are to be unregistered
//   script NAME       a KWin script, by its plugin name, to be unloaded
//   end               quarvel ends normally and has released everything itself
// The end of the stream without "end" means that quarvel died (SIGKILL, a crash): the
// watchdog undoes what it was told, then exits. Descriptor 3 of the watchdog, when open,
// is quarvel's lock on its KDE shortcuts of the session bus, held until that is done.
#pragma once

#include <cstddef>

namespace quarvel::resident::kde_watchdog {

inline constexpr const char* kProgram = "quarvel-kde-watchdog";
inline constexpr const char* kComponent = "component";
inline constexpr const char* kScript = "script";
inline constexpr const char* kEnd = "end";
inline constexpr int kLockFd = 3;
inline constexpr std::size_t kMaxLine = 512;

}  // namespace quarvel::resident::kde_watchdog
