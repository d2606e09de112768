// Times key press -> window active on a GNOME Shell, for bench/run-gnome-bench: types
// Ctrl+Shift+J through mutter's remote-desktop interface and waits until the Shell reports
// the window titled "beta" focused, after giving the focus to "alpha" before each press.
// The Shell's reports come from Quarvel's extension (its window list signal), the same way
// whichever program acts on the chord. Prints one line per press: "sample <microseconds>",
// or "missed" when beta did not get the focus within a second.
//
// Usage: qv_gnome_latency PRESSES
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QObject>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>

namespace {

constexpr unsigned kCtrl = 29, kShift = 42, kJ = 36;

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

// The focused window's title from a (serial, windows) message, empty when none is focused.
QString FocusedTitle(const QDBusMessage& message, std::map<QString, uint>* ids) {
  if (message.arguments().size() != 2) return {};
  const QDBusArgument list = message.arguments().at(1).value<QDBusArgument>();
  QString focusedTitle;
  list.beginArray();
  while (!list.atEnd()) {
    uint id = 0, stacking = 0;
    int workspace = 0;
    QString title, wmClass, appId;
    bool focused = false, minimized = false, maximized = false, skip = false;
    list.beginStructure();
    list >> id >> title >> wmClass >> appId >> focused >> minimized >> maximized >> skip >>
        workspace >> stacking;
    list.endStructure();
    (*ids)[title] = id;
    if (focused) focusedTitle = title;
  }
  list.endArray();
  return focusedTitle;
}

class Watcher : public QObject {
  Q_OBJECT

 public:
  QString focused;
  std::map<QString, uint> ids;
  QElapsedTimer* clock = nullptr;
  qint64 changedAt = 0;

 public slots:
  void windowsChanged(const QDBusMessage& message) {
    const QString now = FocusedTitle(message, &ids);
    if (now != focused) changedAt = clock->nsecsElapsed();
    focused = now;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const int presses = argc > 1 ? std::atoi(argv[1]) : 50;
  QDBusConnection bus = QDBusConnection::sessionBus();
  QElapsedTimer clock;
  clock.start();
  Watcher watcher;
  watcher.clock = &clock;
  bus.connect(QString(), "/org/quarvel/Shell", "org.quarvel.Shell1", "WindowsChanged", &watcher,
              SLOT(windowsChanged(QDBusMessage)));
  // Asking for the list makes the extension send its changes here too.
  watcher.windowsChanged(Call("org.quarvel.Shell", "/org/quarvel/Shell", "org.quarvel.Shell1",
                              "GetWindows"));

  const QDBusMessage created = Call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                                    "org.gnome.Mutter.RemoteDesktop", "CreateSession");
  const QString session = created.arguments().value(0).value<QDBusObjectPath>().path();
  const auto key = [&](unsigned code, bool pressed) {
    Call("org.gnome.Mutter.RemoteDesktop", session, "org.gnome.Mutter.RemoteDesktop.Session",
         "NotifyKeyboardKeycode", {QVariant::fromValue(code), QVariant(pressed)});
  };
  Call("org.gnome.Mutter.RemoteDesktop", session, "org.gnome.Mutter.RemoteDesktop.Session", "Start");
  key(kShift, true);  // the first keys of a new session can be lost
  key(kShift, false);

  const auto waitFor = [&](const QString& title, int ms) {
    QElapsedTimer waited;
    waited.start();
    while (watcher.focused != title && waited.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return watcher.focused == title;
  };

  for (int i = 0; i < presses; ++i) {
    for (int attempt = 0; attempt < 20 && watcher.focused != "alpha"; ++attempt) {
      Call("org.quarvel.Shell", "/org/quarvel/Shell", "org.quarvel.Shell1", "Activate",
           {QVariant::fromValue(watcher.ids["alpha"])});
      waitFor("alpha", 200);
    }
    // Let the Shell and the program under test settle on the new focus.
    const qint64 settle = clock.nsecsElapsed() + 30'000'000;
    while (clock.nsecsElapsed() < settle) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    key(kCtrl, true);
    key(kShift, true);
    const qint64 start = clock.nsecsElapsed();
    key(kJ, true);
    const bool arrived = waitFor("beta", 1000);
    key(kJ, false);
    key(kShift, false);
    key(kCtrl, false);
    if (arrived) {
      std::printf("sample %lld\n", static_cast<long long>((watcher.changedAt - start) / 1000));
    } else {
      std::printf("missed\n");
    }
    std::fflush(stdout);
  }
  return 0;
}

#include "qv_gnome_latency.moc"
