/*
 * Turns a signal into a posted WM_QUIT by way of a pipe: the handler only sets a flag and writes a
 * byte, and a notifier in the Qt event loop reads it and posts the message.
 */
#include "resident/end_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include <QCoreApplication>
#include <QSocketNotifier>

#include "platform/win/messages.h"

namespace quarvel::resident {

namespace {

int wakeFds[2] = {-1, -1};
volatile std::sig_atomic_t signalled = 0;

void OnSignal(int) {
  // The interrupted code may be about to read errno, which write can change.
  const int saved = errno;
  signalled = 1;
  const char byte = 's';
  [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &byte, 1);
  errno = saved;
}

}  // namespace

bool EndSignalled() { return signalled != 0; }

void WatchEndSignals() {
  signalled = 0;
  if (wakeFds[0] >= 0 || ::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) return;
  // Owned by the application object, so it goes when the event loop's owner does.
  auto* notifier =
      new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char bytes[16];
    // Empties the non-blocking pipe, so signals that came close together post one WM_QUIT.
    while (::read(wakeFds[0], bytes, sizeof bytes) > 0) {
    }
    platform::win::WinPostMsg(0, pm::WM_QUIT, 0, 0);
  });
  // Handlers go in last, when the pipe they write to exists.
  struct sigaction action {};
  action.sa_handler = &OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

}  // namespace quarvel::resident
