// A connection of one's own to the session bus, at the address the environment gives now.
#pragma once

#include <QDBusConnection>
#include <QString>

namespace quarvel::platform::gnome {

// Opens the connection `name` to $DBUS_SESSION_BUS_ADDRESS as it is now (the bus library
// would keep the first address it read for the whole process), else to the default
// session bus.
QDBusConnection ConnectSessionBus(const QString& name);

}  // namespace quarvel::platform::gnome
