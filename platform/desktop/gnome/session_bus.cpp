/*
 * Connects by address when the variable is set and not empty, and otherwise leaves finding the
 * session bus to Qt.
 */
#include "platform/desktop/gnome/session_bus.h"

#include <cstdlib>

namespace quarvel::platform::gnome {

QDBusConnection ConnectSessionBus(const QString& name) {
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (address != nullptr && *address != '\0') {
    return QDBusConnection::connectToBus(QString::fromUtf8(address), name);
  }
  return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

}  // namespace quarvel::platform::gnome
