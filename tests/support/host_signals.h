// The end and reload signals of the test hosts, taken by sigwait on the main thread, never
// by a handler on another thread.
#pragma once

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <functional>

namespace quarvel::testing {

// Blocks SIGTERM, SIGINT and SIGHUP in this thread and in every thread started after.
inline sigset_t BlockHostSignals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

// Prints "ready", then serves until SIGTERM or SIGINT: each SIGHUP runs `reload` (read the
// profile again, make the keys follow it) and prints "reloaded".
inline void ServeHost(const sigset_t& signals, const std::function<void()>& reload) {
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) {
    int signal = 0;
    if (sigwait(&signals, &signal) != 0) continue;
    if (signal != SIGHUP) return;
    reload();
    std::printf("reloaded\n");
    std::fflush(stdout);
  }
}

}  // namespace quarvel::testing
