#include "platform/win/app.h"

#include <QApplication>

#include <memory>

#include "platform/win/display_probe.h"
#include "platform/win/message_dispatch.h"
#include "platform/win/startup_warm_up.h"

namespace quarvel::platform::win {

namespace {

// QApplication keeps references to argc and argv for its whole life.
int applicationArgc = 1;
char applicationName[] = "quarvel";
char* applicationArgv[] = {applicationName, nullptr};

QApplication* ownApplication = nullptr;
// The probe's X connection, held for the program's life: an X server whose last client
// leaves resets itself and drops the connections made meanwhile. Qt may not be that
// client (it can run on Wayland beside Xwayland), and the X11 back end connects later.
std::unique_ptr<DisplayProbe> heldProbe;
constexpr pm::HAB kAnchorBlock = 1;
constexpr pm::HMQ kQueue = 1;
std::string initializeProblem;

}  // namespace

const std::string& WinInitializeProblem() { return initializeProblem; }

pm::HAB WinInitialize(pm::ULONG) {
  if (QCoreApplication::instance() == nullptr) {
    // Qt ends the process when it cannot reach the display; answer 0 instead.
    auto probe = std::make_unique<DisplayProbe>();
    initializeProblem = probe->Problem();
    if (!initializeProblem.empty()) return 0;
    ownApplication = new QApplication(applicationArgc, applicationArgv);
    heldProbe = std::move(probe);
  }
  // The program ends when its main window's procedure says so, not when a window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  // A frame's menu bar stays in the frame: it holds the system menu, and is found and
  // changed as the frame's menu window. Asking the session bus for a global menu first
  // would also cost each start a bus connection before the first window.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
  StartMessageDispatch();
  return kAnchorBlock;
}

pm::BOOL WinTerminate(pm::HAB) {
  StopMessageDispatch();
  FinishWarmUp();
  delete ownApplication;
  ownApplication = nullptr;
  heldProbe.reset();
  return pm::kTrue;
}

pm::HMQ WinCreateMsgQueue(pm::HAB, pm::LONG) { return kQueue; }
pm::BOOL WinDestroyMsgQueue(pm::HMQ) { return pm::kTrue; }

void WinRunMessageLoop(pm::HAB) {
  // A WM_QUIT delivered in a loop that ran before (a message box at start) ends this one
  // too, before it starts.
  if (!QuitDelivered()) QCoreApplication::exec();
}

}  // namespace quarvel::platform::win
