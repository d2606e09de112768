/*
 * Asks the Shell what it knows of one extension and turns the answer into a state and a text for
 * the user. A state of enabled is checked with a second call, to the bus itself, and an extension
 * unknown to the Shell is looked for in the data folders. QueryExtensionStatus() wraps that query
 * in a short-lived connection; ExtensionAdvice() only builds text from the result and touches
 * neither bus nor disk.
 */
#include "platform/desktop/gnome/extension_status.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariantMap>

#include "platform/desktop/gnome/session_bus.h"
#include "platform/desktop/gnome/shell_client.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace quarvel::platform::gnome {

namespace {

// The Shell's extension states (its ExtensionState enumeration) that are told apart here;
// the others (disabled, loaded and never enabled, on the way) count as disabled.
constexpr int kShellStateEnabled = 1;
constexpr int kShellStateError = 3;
constexpr int kShellStateOutOfDate = 4;
constexpr int kShellStateUninstalled = 99;
// Applies to each call by itself. QueryOver() makes at most two, so its calls can block for up to
// 4000 ms together.
constexpr int kTimeoutMs = 2000;

// Tries the user's data folder first, then the system ones in their order. With XDG_DATA_HOME
// unset and HOME=/home/u the first root is /home/u/.local/share; with neither set only the system
// folders are searched.
bool InstalledOnDisk() {
  std::vector<std::filesystem::path> roots;
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome != nullptr && *dataHome != '\0') {
    roots.emplace_back(dataHome);
  } else if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    roots.push_back(std::filesystem::path(home) / ".local/share");
  }
  const char* dataDirs = std::getenv("XDG_DATA_DIRS");
  std::istringstream dirs(dataDirs != nullptr && *dataDirs != '\0' ? dataDirs
                                                                   : "/usr/local/share:/usr/share");
  // "/a::/b" gives the roots /a and /b. An empty element would become a relative path, looked up
  // from the current directory.
  for (std::string dir; std::getline(dirs, dir, ':');) {
    if (!dir.empty()) roots.emplace_back(dir);
  }
  // With an error code, exists() returns false for a folder that cannot be read instead of
  // throwing, and the search goes on.
  std::error_code error;
  for (const std::filesystem::path& root : roots) {
    if (std::filesystem::exists(root / "gnome-shell/extensions" / ExtensionUuid() / "metadata.json",
                                error)) {
      return true;
    }
  }
  return false;
}

ExtensionStatus QueryOver(const QDBusConnection& bus) {
  ExtensionStatus status;
  QDBusMessage call = QDBusMessage::createMethodCall(
      "org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell.Extensions", "GetExtensionInfo");
  call.setArguments({QString::fromLatin1(ExtensionUuid())});
  const QDBusMessage reply = bus.call(call, QDBus::Block, kTimeoutMs);
  // A bus that is not connected also ends here, as its call returns an error message. The
  // signature check guarantees the one argument that is read below.
  if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != QLatin1String("a{sv}")) {
    status.state = ExtensionState::NoShell;
    return status;
  }
  const QVariantMap info = qdbus_cast<QVariantMap>(reply.arguments().at(0));
  // A reply without a state counts as 0, which matches none of the constants and so ends as
  // Disabled.
  const int state = info.value(QStringLiteral("state"), 0).toInt();
  // The Shell cannot tell these two cases apart, the disk can: files that are there need a new
  // login, files that are not need installing first.
  if (info.isEmpty() || state == kShellStateUninstalled) {
    status.state = InstalledOnDisk() ? ExtensionState::NotLoaded : ExtensionState::Missing;
  } else if (state == kShellStateEnabled) {
    // Enabled, and answering: an extension of another version may run without its name.
    const QDBusMessage owner = bus.call(
        QDBusMessage::createMethodCall("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                       "org.freedesktop.DBus", "NameHasOwner")
            << QString::fromLatin1(kShellService),
        QDBus::Block, kTimeoutMs);
    // A failed call counts as no owner, and value(0) gives an invalid variant, hence false, should
    // the reply be empty.
    if (owner.type() == QDBusMessage::ReplyMessage && owner.arguments().value(0).toBool()) {
      status.state = ExtensionState::Enabled;
    } else {
      status.state = ExtensionState::Failed;
      status.detail = "it is enabled, but does not answer on the session bus";
    }
  } else if (state == kShellStateError || state == kShellStateOutOfDate) {
    status.state = ExtensionState::Failed;
    status.detail = info.value(QStringLiteral("error")).toString().toStdString();
    // Only the out-of-date state has a text to fall back on. After a plain error without text
    // `detail` stays empty, and ExtensionAdvice() leaves out the parentheses.
    if (status.detail.empty() && state == kShellStateOutOfDate) {
      status.detail = "it is not made for this version of GNOME Shell";
    }
  } else {
    status.state = ExtensionState::Disabled;
  }
  return status;
}

}  // namespace

// Set by the build, so that the query, the folder search and the advice all name the same
// extension.
const char* ExtensionUuid() { return QUARVEL_GNOME_EXTENSION_UUID; }

ExtensionStatus QueryExtensionStatus() {
  // A connection of its own, opened and closed here: this runs before the program's Qt
  // application exists, to choose the back end.
  static const QString kName = QStringLiteral("quarvel-gnome-extension-status");
  // The connection object is a temporary that is gone after this statement. Qt closes a connection
  // only when no object refers to it any more, so the disconnect below can close it and free the
  // name.
  ExtensionStatus status = QueryOver(ConnectSessionBus(kName));
  QDBusConnection::disconnectFromBus(kName);
  return status;
}

// The pieces carry their own joints: `lacking` begins with a semicolon, and `enable` has no full
// stop, so each case adds one. NotLoaded and Missing name the login before the command, because
// the Shell must know the extension before it can enable it.
std::string ExtensionAdvice(const ExtensionStatus& status) {
  const std::string uuid = ExtensionUuid();
  const std::string name = "Quarvel's GNOME Shell extension (" + uuid + ")";
  const std::string lacking =
      "; without it Quarvel sees only the windows of X11 programs (through Xwayland) and "
      "cannot take its hot keys.";
  const std::string enable = " Enable it with: gnome-extensions enable " + uuid;
  const std::string login =
      " GNOME on Wayland sees a newly installed extension only after a new login: log out "
      "and in again first if it was installed during this session.";
  switch (status.state) {
    case ExtensionState::Enabled: return "";
    case ExtensionState::Disabled: return name + " is disabled" + lacking + enable + "." + login;
    case ExtensionState::NotLoaded:
      return name + " is installed, but this GNOME Shell has not loaded it yet" + lacking +
             login + " Then enable it with: gnome-extensions enable " + uuid + ".";
    case ExtensionState::Failed:
      return name + " could not be started by GNOME Shell" +
             (status.detail.empty() ? std::string() : " (" + status.detail + ")") + lacking +
             enable + "." + login;
    case ExtensionState::Missing:
      return name + " is not installed" + lacking +
             " It comes with Quarvel's package (or `cmake --install`) under "
             "share/gnome-shell/extensions/." +
             login + " Then enable it with: gnome-extensions enable " + uuid + ".";
    case ExtensionState::NoShell:
      return "GNOME Shell does not answer on the session bus, so " + name +
             " cannot be reached" + lacking + enable + "." + login;
  }
  // Reached only with a value outside the enumeration.
  return "";
}

}  // namespace quarvel::platform::gnome
