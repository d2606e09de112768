// quarvel-kde-watchdog: started by quarvel with its KDE back end, it undoes what quarvel
// put into KWin when quarvel dies without its normal end (SIGKILL, a crash): Quarvel's
// KGlobalAccel actions are unregistered, so that their chords reach the focused window
// again and hold no key in a later session, and its KWin script is unloaded. What it is
// told, and how it learns of the death, is in kde_watchdog_protocol.h.
//
// Its life follows quarvel's alone: the end signals of a terminal or of the session
// manager are ignored, since quarvel, which gets them too, ends and closes the stream.
#include <signal.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "platform/input/kde/kglobalaccel_release.h"
#include "resident/session/kde_watchdog_protocol.h"

namespace {

namespace protocol = quarvel::resident::kde_watchdog;

constexpr int kCallTimeoutMs = 1000;

struct Undo {
  std::vector<std::string> components;
  std::vector<std::string> scripts;
  bool ended = false;
};

// Reads what quarvel says until the stream ends.
Undo ReadUntilTheEnd() {
  Undo undo;
  for (std::string line; std::getline(std::cin, line);) {
    if (line.size() > protocol::kMaxLine) continue;
    const std::size_t space = line.find(' ');
    const std::string word = line.substr(0, space);
    const std::string name = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (word == protocol::kEnd) {
      undo.ended = true;
    } else if (word == protocol::kComponent && !name.empty()) {
      undo.components.push_back(name);
    } else if (word == protocol::kScript && !name.empty()) {
      undo.scripts.push_back(name);
    }
  }
  return undo;
}

bool UnloadScript(const QDBusConnection& bus, const std::string& plugin) {
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
      QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
  call.setArguments({QString::fromStdString(plugin)});
  return bus.call(call, QDBus::Block, kCallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

}  // namespace

int main(int argc, char** argv) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) ::signal(signal, SIG_IGN);
  const Undo undo = ReadUntilTheEnd();
  if (undo.ended || (undo.components.empty() && undo.scripts.empty())) return 0;

  QCoreApplication application(argc, argv);
  const QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) {
    std::fprintf(stderr,
                 "quarvel: ended without releasing its KDE shortcuts, and the session "
                 "bus is gone\n");
    return 1;
  }
  // KWin ended first (the session's end): nothing of quarvel's is active, and what KDE
  // keeps of its shortcuts is unregistered at quarvel's next start.
  const QDBusReply<bool> kwin =
      bus.interface()->isServiceRegistered(QStringLiteral("org.kde.kglobalaccel"));
  if (!kwin.isValid() || !kwin.value()) return 0;
  bool all = true;
  for (const std::string& component : undo.components) {
    all = quarvel::platform::input::UnregisterComponent(bus, QString::fromStdString(component),
                                                        kCallTimeoutMs) &&
          all;
  }
  // A script KWin no longer has (KWin restarted) needs nothing.
  for (const std::string& script : undo.scripts) UnloadScript(bus, script);
  std::fprintf(stderr, all ? "quarvel: ended without releasing its KDE shortcuts; its watchdog "
                             "released them\n"
                           : "quarvel: ended without releasing its KDE shortcuts, and KDE did "
                             "not take them all back\n");
  return all ? 0 : 1;
}
