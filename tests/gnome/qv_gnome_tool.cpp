// The tests' own hands on a headless GNOME Shell: types through mutter's remote-desktop
// interface, and reads and changes the windows through the extension directly, not through
// Quarvel's client. One long-lived process per session: a remote-desktop session ends when
// its caller disconnects. One command per line on standard input, one answer per line:
//
//   chord CODE...   -> "ok"     presses the evdev codes in order, releases them in reverse
//   press CODE      -> "ok"     presses one key (held until "release")
//   release CODE    -> "ok"
//   windows         -> "window <id> <focused> <minimized> <maximized> <workspace> <title hex>"..., "end"
//   activate ID     -> "ok <done>"
#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr int kShift = 42;

QDBusMessage Call(const QString& service, const QString& path, const QString& interface,
                  const QString& method, const QVariantList& arguments = {}) {
  QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
  call.setArguments(arguments);
  return QDBusConnection::sessionBus().call(call, QDBus::Block, 5000);
}

QDBusMessage Shell(const QString& method, const QVariantList& arguments = {}) {
  return Call("org.quarvel.Shell", "/org/quarvel/Shell", "org.quarvel.Shell1", method, arguments);
}

class Keyboard {
 public:
  bool Start() {
    const QDBusMessage created =
        Call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
             "org.gnome.Mutter.RemoteDesktop", "CreateSession");
    if (created.type() != QDBusMessage::ReplyMessage) {
      std::fprintf(stderr, "qv_gnome_tool: no remote-desktop session: %s\n",
                   created.errorMessage().toUtf8().constData());
      return false;
    }
    session_ = created.arguments().at(0).value<QDBusObjectPath>().path();
    if (Session("Start").type() != QDBusMessage::ReplyMessage) return false;
    // The first keys of a new session can be lost: a Shift goes first.
    Key(kShift, true);
    Key(kShift, false);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
  }

  void Key(unsigned code, bool pressed) {
    Session("NotifyKeyboardKeycode", {QVariant::fromValue(code), QVariant(pressed)});
  }

 private:
  QDBusMessage Session(const QString& method, const QVariantList& arguments = {}) {
    return Call("org.gnome.Mutter.RemoteDesktop", session_,
                "org.gnome.Mutter.RemoteDesktop.Session", method, arguments);
  }

  QString session_;
};

void PrintWindows() {
  const QDBusMessage reply = Shell("GetWindows");
  if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2) {
    const QDBusArgument list = reply.arguments().at(1).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
      uint id = 0;
      uint stacking = 0;
      int workspace = 0;
      QString title, wmClass, appId;
      bool focused = false, minimized = false, maximized = false, skip = false;
      list.beginStructure();
      list >> id >> title >> wmClass >> appId >> focused >> minimized >> maximized >> skip >>
          workspace >> stacking;
      list.endStructure();
      std::printf("window %u %d %d %d %d %s\n", id, focused, minimized, maximized, workspace,
                  title.toUtf8().toHex().constData());
    }
    list.endArray();
  }
  std::printf("end\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  Keyboard keyboard;
  if (!keyboard.Start()) return 1;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "chord") {
      std::vector<unsigned> codes;
      for (unsigned code = 0; in >> code;) codes.push_back(code);
      for (unsigned code : codes) keyboard.Key(code, true);
      for (auto code = codes.rbegin(); code != codes.rend(); ++code) keyboard.Key(*code, false);
      std::printf("ok\n");
    } else if (command == "press" || command == "release") {
      unsigned code = 0;
      in >> code;
      keyboard.Key(code, command == "press");
      std::printf("ok\n");
    } else if (command == "windows") {
      PrintWindows();
    } else if (command == "activate") {
      unsigned id = 0;
      in >> id;
      const QDBusMessage reply = Shell("Activate", {QVariant::fromValue(id)});
      std::printf("ok %d\n", reply.type() == QDBusMessage::ReplyMessage &&
                                 reply.arguments().value(0).toBool());
    } else {
      std::printf("unknown\n");
    }
    std::fflush(stdout);
  }
  return 0;
}
