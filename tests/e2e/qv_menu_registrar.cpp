// A stand-in for a desktop's global menu: owns the registrar's name on the session bus and
// prints every call it receives ("call MEMBER"), answering each with an empty reply.
// Prints "ready" once the name is owned.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <cstdio>

namespace {

constexpr char kService[] = "com.canonical.AppMenu.Registrar";
constexpr char kPath[] = "/com/canonical/AppMenu/Registrar";

class Registrar final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    std::printf("call %s\n", qPrintable(message.member()));
    std::fflush(stdout);
    if (message.isReplyRequired()) connection.send(message.createReply());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QDBusConnection bus = QDBusConnection::sessionBus();
  Registrar registrar;
  if (!bus.isConnected() || !bus.registerVirtualObject(QString::fromLatin1(kPath), &registrar) ||
      !bus.registerService(QString::fromLatin1(kService))) {
    std::fprintf(stderr, "qv_menu_registrar: cannot own %s\n", kService);
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  return QCoreApplication::exec();
}
