/*
 * Keeps one table of window procedures by class name and carries messages to a window's procedure.
 * Sending looks the window up and calls its procedure directly, on the GUI thread alone; posting
 * hands the message to QueueMessage, whose receiver later comes back through WinSendMsg. A posted
 * WM_QUIT reaches no procedure, as the receiver ends the loops instead.
 */
#include "platform/win/messages.h"

#include <QCoreApplication>
#include <QThread>
#include <map>
#include <mutex>
#include <string>

#include "platform/win/message_dispatch.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

std::mutex classMutex;
std::map<std::string, pm::PFNWP>& Classes() {
  // Never deleted, so the table can still be used while static objects are destroyed at exit.
  static auto* classes = new std::map<std::string, pm::PFNWP>;
  return *classes;
}

bool OnGuiThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app != nullptr && QThread::currentThread() == app->thread();
}

}  // namespace

pm::BOOL WinRegisterClass(pm::HAB, const char* className, pm::PFNWP procedure, pm::ULONG,
                          pm::ULONG) {
  if (className == nullptr || procedure == nullptr) return pm::kFalse;
  const std::lock_guard lock(classMutex);
  // Registering a name again replaces its procedure.
  Classes()[className] = procedure;
  return pm::kTrue;
}

pm::PFNWP RegisteredProcedure(const char* className) {
  if (className == nullptr) return nullptr;
  const std::lock_guard lock(classMutex);
  const auto found = Classes().find(className);
  return found == Classes().end() ? nullptr : found->second;
}

pm::MRESULT WinSendMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  if (!OnGuiThread()) return 0;
  Window* window = FindWindow(hwnd);
  if (window == nullptr || window->procedure == nullptr) return 0;
  return window->procedure(hwnd, msg, mp1, mp2);
}

pm::BOOL WinPostMsg(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  // Window 0 passes for WM_QUIT alone; other messages need an existing window.
  const bool toQueue = hwnd == 0 && msg == pm::WM_QUIT;
  if (!toQueue && !WindowExists(hwnd)) return pm::kFalse;
  return QueueMessage(hwnd, msg, mp1, mp2) ? pm::kTrue : pm::kFalse;
}

pm::MRESULT WinDefWindowProc(pm::HWND, pm::ULONG msg, pm::MPARAM, pm::MPARAM) {
  if (msg == pm::WM_CLOSE) WinPostMsg(0, pm::WM_QUIT, 0, 0);
  return 0;
}

}  // namespace quarvel::platform::win
