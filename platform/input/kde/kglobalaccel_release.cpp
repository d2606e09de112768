/*
 * Empties a component out of KGlobalAccel over a connection the caller supplies: it asks the
 * component's own object for its action names, then unregisters them one at a time. It keeps no
 * state, and its calls block.
 */
#include "platform/input/kde/kglobalaccel_release.h"

#include <QDBusMessage>
#include <QStringList>

namespace quarvel::platform::input {

namespace {

const QString kService = QStringLiteral("org.kde.kglobalaccel");

// KGlobalAccel's object path of a component: its name with every character that a path
// cannot hold as '_'.
QString ComponentPath(const QString& component) {
  // "quarvel" gives "/component/quarvel" and "org.kde.foo" gives "/component/org_kde_foo"; a
  // letter outside ASCII becomes '_' as well.
  QString path = QStringLiteral("/component/");
  for (const QChar c : component) {
    const bool plain = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                       (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                       (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    path += plain ? c : QLatin1Char('_');
  }
  return path;
}

QDBusMessage Call(const QDBusConnection& bus, const QString& path, const QString& interface,
                  const QString& method, const QList<QVariant>& arguments, int timeoutMs) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, path, interface, method);
  call.setArguments(arguments);
  return bus.call(call, QDBus::Block, timeoutMs);
}

}  // namespace

bool UnregisterComponent(const QDBusConnection& bus, const QString& component, int callTimeoutMs) {
  const QDBusMessage names =
      Call(bus, ComponentPath(component), QStringLiteral("org.kde.kglobalaccel.Component"),
           QStringLiteral("shortcutNames"), {}, callTimeoutMs);
  if (names.type() == QDBusMessage::ErrorMessage &&
      names.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownObject")) {
    return true;  // KGlobalAccel knows no such component
  }
  // A timeout or any other error ends here, so the caller can tell it from a component that was
  // already gone.
  if (names.type() != QDBusMessage::ReplyMessage || names.arguments().isEmpty()) return false;
  bool all = true;
  for (const QString& action : names.arguments().at(0).toStringList()) {
    const QDBusMessage done =
        Call(bus, QStringLiteral("/kglobalaccel"), QStringLiteral("org.kde.KGlobalAccel"),
             QStringLiteral("unregister"), {component, action}, callTimeoutMs);
    // A refusal is remembered but does not end the loop: if the second of three actions fails, the
    // third is still unregistered and the result is false.
    all = all && done.type() == QDBusMessage::ReplyMessage;
  }
  return all;
}

}  // namespace quarvel::platform::input
