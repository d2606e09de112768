// The Qt object on the shell client's thread that the bus delivers the extension's signals
// and the name changes to. Private to shell_client.cpp.
#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QTimer>

namespace quarvel::platform::gnome {

class ShellReceiverSink {
 public:
  virtual ~ShellReceiverSink() = default;
  virtual void OnWindowsChanged(const QDBusMessage& message) = 0;
  virtual void OnActivated(const QDBusMessage& message) = 0;
  virtual void OnOwnerChanged(const QString& newOwner) = 0;
  virtual void OnConnectionCheck() = 0;
};

class ShellReceiver final : public QObject {
  Q_OBJECT

 public:
  explicit ShellReceiver(ShellReceiverSink& sink);
  ~ShellReceiver() override = default;

 public slots:
  void windowsChanged(const QDBusMessage& message) { sink_.OnWindowsChanged(message); }
  void acceleratorActivated(const QDBusMessage& message) { sink_.OnActivated(message); }
  void nameOwnerChanged(const QString& name, const QString& oldOwner, const QString& newOwner);
  void startChecks();
  void stopChecks();

 private:
  ShellReceiverSink& sink_;
  QTimer checks_;
};

}  // namespace quarvel::platform::gnome
