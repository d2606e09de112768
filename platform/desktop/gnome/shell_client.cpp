/*
 * Keeps a copy of the Shell's window list and carries calls to its extension. Signals reach a
 * ShellReceiver on the client's own thread, which hands them to Impl; Impl stores the list, the
 * owner and the last press under `mutex_`, then tells the listeners. Calls block whichever thread
 * makes them. `present_` follows the owner of the service name and must be true before a call goes
 * out, and serial numbers decide which of two lists is newer. ShellClient forwards to Impl.
 */
#include "platform/desktop/gnome/shell_client.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QThread>

#include <atomic>
#include <map>
#include <mutex>

#include "platform/desktop/gnome/session_bus.h"
#include "platform/desktop/gnome/shell_receiver.h"

namespace quarvel::platform::gnome {

namespace {

// Long enough for a Shell that is busy drawing, short enough that a key press held up by a
// Shell that does not answer is not lost to the user's patience.
constexpr int kCallTimeoutMs = 1000;
// The loss of the bus is found by polling, so it is noticed up to about this much late.
constexpr int kConnectionCheckMs = 1000;

// The serial, then an array of structures: id, three strings, four flags, workspace and stacking.
// ReadWindowList() extracts the ten fields in this order, so the two must change together.
const QString kWindowListSignature = QStringLiteral("ua(usssbbbbiu)");

std::string Text(const QString& text) { return text.toUtf8().toStdString(); }

// The (serial, windows) pair of a list reply or a change signal; false for any other shape.
bool ReadWindowList(const QDBusMessage& message, std::uint32_t* serial,
                    std::vector<ShellWindow>* windows) {
  // The extraction below takes the types for granted. On a mismatch neither output has been
  // touched.
  if (message.signature() != kWindowListSignature || message.arguments().size() != 2) return false;
  *serial = message.arguments().at(0).toUInt();
  const QDBusArgument list = message.arguments().at(1).value<QDBusArgument>();
  windows->clear();
  list.beginArray();
  while (!list.atEnd()) {
    ShellWindow window;
    QString title;
    QString wmClass;
    QString appId;
    list.beginStructure();
    list >> window.id >> title >> wmClass >> appId >> window.focused >> window.minimized >>
        window.maximized >> window.skipTaskbar >> window.workspace >> window.stacking;
    list.endStructure();
    window.title = Text(title);
    window.wmClass = Text(wmClass);
    window.appId = Text(appId);
    // 0 stands for "no window" in the queries and in a press's activated window, so such an entry
    // could not be addressed.
    if (window.id != 0) windows->push_back(std::move(window));
  }
  list.endArray();
  return true;
}

// A kind that is not listed here leaves the default of Holder in place.
Holder HolderFrom(const QString& kind, const QString& name) {
  Holder holder;
  holder.name = Text(name);
  if (kind == QLatin1String("setting")) {
    holder.kind = HolderKind::Setting;
  } else if (kind == QLatin1String("grab")) {
    holder.kind = HolderKind::Grab;
  } else if (kind == QLatin1String("quarvel")) {
    holder.kind = HolderKind::Quarvel;
  } else if (kind == QLatin1String("invalid")) {
    holder.kind = HolderKind::Invalid;
  }
  return holder;
}

// Makes connection names unique within the process: the first client gets quarvel-gnome-shell-0,
// the next one 1. Qt would hand out the existing connection for a name already in use.
std::atomic<int> connectionCount{0};

}  // namespace

// Returns a copy, so the result stays valid after the caller has released the lock that guards the
// list.
std::optional<ShellWindow> FindWindow(const std::vector<ShellWindow>& windows, std::uint32_t id) {
  for (const ShellWindow& window : windows) {
    if (window.id == id) return window;
  }
  return std::nullopt;
}

// `mutex_` guards the data and `listenersMutex_` the listeners. `mutex_` is never held when
// Notify() runs, so a listener may query the windows; keep it that way, or such a listener
// deadlocks.
class ShellClient::Impl final : public ShellReceiverSink {
 public:
  explicit Impl(const QString& name)
      : connectionName_(name),
        connection_(ConnectSessionBus(name)) {}

  ~Impl() override {
    // Null when Start() failed before it made the receiver; the thread was not started then
    // either.
    if (receiver_ != nullptr) {
      connection_.disconnect(QString(), kShellPath, kShellInterface, "WindowsChanged", receiver_,
                             SLOT(windowsChanged(QDBusMessage)));
      connection_.disconnect(QString(), kShellPath, kShellInterface, "AcceleratorActivated",
                             receiver_, SLOT(acceleratorActivated(QDBusMessage)));
      connection_.disconnect("org.freedesktop.DBus", "/org/freedesktop/DBus",
                             "org.freedesktop.DBus", "NameOwnerChanged", receiver_,
                             SLOT(nameOwnerChanged(QString, QString, QString)));
      // Its timer is stopped on its own thread; the receiver goes once that thread has
      // ended (also when the program's application has gone before the client).
      if (thread_.isRunning()) {
        // Blocks until the client's thread has run it. On that thread itself it would wait
        // forever, so the last reference to the client must not be dropped inside a listener.
        QMetaObject::invokeMethod(receiver_, "stopChecks", Qt::BlockingQueuedConnection);
      }
    }
    thread_.quit();
    thread_.wait();
    // Only after wait(), when no slot can be running on it any more.
    delete receiver_;
    QDBusConnection::disconnectFromBus(connectionName_);
  }

  bool Start(std::string* error) {
    if (!connection_.isConnected()) {
      if (error != nullptr) {
        *error = "no session bus: " + Text(connection_.lastError().message());
      }
      return false;
    }
    thread_.setObjectName(QStringLiteral("quarvel-gnome-shell"));
    // Has no parent, since Qt does not move an object with a parent to another thread. The move
    // comes before the signals are connected, so that the slots run on `thread_`.
    receiver_ = new ShellReceiver(*this);
    receiver_->moveToThread(&thread_);
    thread_.start();
    // The signals are unicast by the extension, to the clients that asked for them.
    connection_.connect(QString(), kShellPath, kShellInterface, "WindowsChanged", receiver_,
                        SLOT(windowsChanged(QDBusMessage)));
    connection_.connect(QString(), kShellPath, kShellInterface, "AcceleratorActivated", receiver_,
                        SLOT(acceleratorActivated(QDBusMessage)));
    connection_.connect("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", QStringList{QString::fromLatin1(kShellService)},
                        QString(), receiver_, SLOT(nameOwnerChanged(QString, QString, QString)));
    // Queued, because a QTimer must be started on the thread it lives on.
    QMetaObject::invokeMethod(receiver_, "startChecks", Qt::QueuedConnection);
    // After the subscription, so that an extension that comes meanwhile is not missed.
    const QDBusReply<QString> owner = connection_.interface()->serviceOwner(kShellService);
    // No owner is not a failure: the client starts without the extension, and OnOwnerChanged()
    // reads the list when it appears.
    if (owner.isValid()) {
      // Must come before Refresh(), as Call() refuses while `present_` is false.
      SetOwner(owner.value());
      Refresh();
    }
    return true;
  }

  // --- the bus -----------------------------------------------------------------------

  std::optional<QDBusMessage> Call(const char* method, const QVariantList& arguments,
                                   const QString& signature) {
    // Without the extension a call fails at once instead of costing a round trip.
    if (!present_.load()) return std::nullopt;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kShellService, kShellPath, kShellInterface, method);
    call.setArguments(arguments);
    const QDBusMessage reply = connection_.call(call, QDBus::Block, kCallTimeoutMs);
    // Comparing the whole signature lets the callers index the arguments unchecked: a reply of
    // "uss" holds exactly three values.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.signature() != signature) {
      return std::nullopt;
    }
    return reply;
  }

  // True means that the extension answered, even if TakeList() kept a later list that a signal
  // brought meanwhile. Listeners are not told from here.
  bool Refresh() {
    const std::optional<QDBusMessage> reply = Call("GetWindows", {}, kWindowListSignature);
    if (!reply) return false;
    TakeList(*reply);
    return true;
  }

  // Null means no usable answer, which is different from an answer of false.
  std::optional<bool> BoolCall(const char* method, std::uint32_t argument) {
    const std::optional<QDBusMessage> reply =
        Call(method, {QVariant::fromValue(argument)}, QStringLiteral("b"));
    if (!reply) return std::nullopt;
    return reply->arguments().at(0).toBool();
  }

  std::optional<GrabResult> Grab(const std::string& accelerator) {
    const std::optional<QDBusMessage> reply =
        Call("GrabAccelerator", {QString::fromStdString(accelerator)}, QStringLiteral("uss"));
    if (!reply) return std::nullopt;
    const QVariantList values = reply->arguments();
    GrabResult result;
    // The reply is the action, then the holder's kind and name; AcceleratorHolder answers with the
    // last two alone.
    result.action = values.at(0).toUInt();
    result.holder = HolderFrom(values.at(1).toString(), values.at(2).toString());
    return result;
  }

  std::optional<Holder> HolderOf(const std::string& accelerator) {
    const std::optional<QDBusMessage> reply =
        Call("AcceleratorHolder", {QString::fromStdString(accelerator)}, QStringLiteral("ss"));
    if (!reply) return std::nullopt;
    return HolderFrom(reply->arguments().at(0).toString(), reply->arguments().at(1).toString());
  }

  // --- state -------------------------------------------------------------------------

  std::vector<ShellWindow> Windows() const {
    const std::lock_guard lock(mutex_);
    return windows_;
  }

  std::optional<ShellWindow> Find(std::uint32_t id) const {
    const std::lock_guard lock(mutex_);
    return FindWindow(windows_, id);
  }

  std::optional<PressView> TakePressView() {
    const std::lock_guard lock(mutex_);
    std::optional<PressView> view = std::move(pressView_);
    // Moving from an optional leaves it engaged with a moved-from value. Without the reset the
    // next call would return a press that was already taken.
    pressView_.reset();
    return view;
  }

  bool Present() const { return present_.load(); }
  bool BusConnected() const { return busUp_.load(); }

  // Ids start at 1 and are not used again, so 0 never names a listener.
  int Subscribe(Listener listener) {
    const std::lock_guard lock(listenersMutex_);
    listeners_.emplace(nextListener_, std::move(listener));
    return nextListener_++;
  }

  // Waits while Notify() runs, so the listener is not called after this returns. Calling it from
  // within a listener deadlocks.
  void Unsubscribe(int id) {
    const std::lock_guard lock(listenersMutex_);
    listeners_.erase(id);
  }

  // --- on the client's thread ----------------------------------------------------------

  void OnWindowsChanged(const QDBusMessage& message) override {
    // The signals are connected without a sender, so any program on the bus could send one. Only
    // the unique name that owns the service now is accepted.
    if (message.service() != owner()) return;
    // A list that is malformed or older than the one in place wakes nobody.
    if (TakeList(message)) Notify([](const Listener& l) { if (l.windowsChanged) l.windowsChanged(); });
  }

  void OnActivated(const QDBusMessage& message) override {
    if (message.service() != owner() || message.signature() != QLatin1String("uuu")) return;
    const std::uint32_t action = message.arguments().at(0).toUInt();
    {
      // Signals of one connection arrive in order, so `windows_` is the list sent ahead of this
      // press. The view is stored before the listeners run, so one that syncs finds it; a later
      // press replaces a view not yet taken.
      const std::lock_guard lock(mutex_);
      pressView_ = PressView{windows_, message.arguments().at(2).toUInt()};
    }
    Notify([action](const Listener& l) { if (l.activated) l.activated(action); });
  }

  void OnOwnerChanged(const QString& newOwner) override {
    // First, because it lets Refresh() through and forgets the old serial. An empty name means
    // that the extension has gone.
    SetOwner(newOwner);
    const bool present = !newOwner.isEmpty();
    if (present) {
      Refresh();
    } else {
      const std::lock_guard lock(mutex_);
      windows_.clear();
    }
    Notify([present](const Listener& l) { if (l.presence) l.presence(present); });
    Notify([](const Listener& l) { if (l.windowsChanged) l.windowsChanged(); });
  }

  void OnConnectionCheck() override {
    // `busUp_` is never set again, so the loss is reported once and the client stays disconnected
    // for the rest of its life.
    if (!busUp_.load() || connection_.isConnected()) return;
    busUp_.store(false);
    present_.store(false);
    Notify([](const Listener& l) { if (l.busGone) l.busGone(); });
  }

 private:
  QString owner() const {
    const std::lock_guard lock(mutex_);
    return owner_;
  }

  // A new owner (or none) starts the serials anew: an extension enabled again counts from 1.
  void SetOwner(const QString& owner) {
    const std::lock_guard lock(mutex_);
    owner_ = owner;
    // Otherwise serial 1 from a new owner would lose against, say, 57 from the old one, and its
    // list would be dropped.
    haveSerial_ = false;
    present_.store(!owner.isEmpty());
  }

  // Takes a list unless one of a later serial is in place already: a reply and a signal
  // can cross.
  bool TakeList(const QDBusMessage& message) {
    std::uint32_t serial = 0;
    std::vector<ShellWindow> windows;
    if (!ReadWindowList(message, &serial, &windows)) return false;
    const std::lock_guard lock(mutex_);
    // The signed difference survives the wrap of the counter: 5 after 7 gives -2 and is dropped,
    // while 2 after 4294967295 gives 3 and is taken. An equal serial is taken again.
    if (haveSerial_ && static_cast<std::int32_t>(serial - serial_) < 0) return false;
    serial_ = serial;
    haveSerial_ = true;
    windows_ = std::move(windows);
    return true;
  }

  template <typename Call>
  void Notify(const Call& call) {
    const std::lock_guard lock(listenersMutex_);
    for (const auto& [id, listener] : listeners_) call(listener);
  }

  // Kept because the destructor closes the connection by its name.
  QString connectionName_;
  QDBusConnection connection_;
  QThread thread_;
  // Owned; deleted by the destructor once the thread has ended.
  ShellReceiver* receiver_ = nullptr;

  mutable std::mutex mutex_;  // guards the list, its serial and the owner
  std::vector<ShellWindow> windows_;
  std::optional<PressView> pressView_;  // windows_ when the last press came
  std::uint32_t serial_ = 0;
  bool haveSerial_ = false;
  QString owner_;
  std::atomic<bool> present_{false};
  std::atomic<bool> busUp_{true};

  std::mutex listenersMutex_;  // held while listeners are called
  std::map<int, Listener> listeners_;
  int nextListener_ = 1;
};

ShellReceiver::ShellReceiver(ShellReceiverSink& sink) : sink_(sink) {
  // As a child, the timer moves to the client's thread along with the receiver, and the check then
  // runs there.
  checks_.setParent(this);
  checks_.setInterval(kConnectionCheckMs);
  connect(&checks_, &QTimer::timeout, this, [this] { sink_.OnConnectionCheck(); });
}

void ShellReceiver::nameOwnerChanged(const QString& name, const QString&, const QString& newOwner) {
  if (name == QLatin1String(kShellService)) sink_.OnOwnerChanged(newOwner);
}

void ShellReceiver::startChecks() { checks_.start(); }

void ShellReceiver::stopChecks() { checks_.stop(); }

std::shared_ptr<ShellClient> ShellClient::Connect(std::string* error) {
  if (QCoreApplication::instance() == nullptr) {
    if (error != nullptr) *error = "the GNOME Shell client needs a Qt application";
    return nullptr;
  }
  // Impl is complete as soon as it is made, but holds no thread or receiver until Start() succeeds
  // in reaching the bus.
  auto impl = std::make_unique<Impl>(
      QStringLiteral("quarvel-gnome-shell-%1").arg(connectionCount.fetch_add(1)));
  // Dropping Impl here runs its destructor, which closes the named connection.
  if (!impl->Start(error)) return nullptr;
  return std::shared_ptr<ShellClient>(new ShellClient(std::move(impl)));
}

ShellClient::ShellClient(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as unique_ptr needs that to delete it.
ShellClient::~ShellClient() = default;

bool ShellClient::Present() const { return impl_->Present(); }
bool ShellClient::BusConnected() const { return impl_->BusConnected(); }
std::vector<ShellWindow> ShellClient::Windows() const { return impl_->Windows(); }
std::optional<ShellWindow> ShellClient::Find(std::uint32_t id) const { return impl_->Find(id); }
std::optional<PressView> ShellClient::TakePressView() {
  return impl_->TakePressView();
}
bool ShellClient::Refresh() { return impl_->Refresh(); }
// This and the next three actions report a refusal and a missing answer alike as false;
// SetTarget() and Ungrab() keep them apart.
bool ShellClient::Activate(std::uint32_t id) { return impl_->BoolCall("Activate", id).value_or(false); }
bool ShellClient::Minimize(std::uint32_t id) { return impl_->BoolCall("Minimize", id).value_or(false); }
bool ShellClient::Maximize(std::uint32_t id) { return impl_->BoolCall("Maximize", id).value_or(false); }
bool ShellClient::Restore(std::uint32_t id) { return impl_->BoolCall("Restore", id).value_or(false); }
std::optional<GrabResult> ShellClient::Grab(const std::string& accelerator) {
  return impl_->Grab(accelerator);
}
std::optional<bool> ShellClient::SetTarget(std::uint32_t action, std::uint32_t window) {
  // Two arguments, so it goes through Call() directly instead of BoolCall().
  const std::optional<QDBusMessage> reply = impl_->Call(
      "SetAcceleratorTarget", {QVariant::fromValue(action), QVariant::fromValue(window)},
      QStringLiteral("b"));
  if (!reply) return std::nullopt;
  return reply->arguments().at(0).toBool();
}
std::optional<bool> ShellClient::Ungrab(std::uint32_t action) {
  return impl_->BoolCall("UngrabAccelerator", action);
}
std::optional<Holder> ShellClient::HolderOf(const std::string& accelerator) {
  return impl_->HolderOf(accelerator);
}
int ShellClient::Subscribe(Listener listener) { return impl_->Subscribe(std::move(listener)); }
void ShellClient::Unsubscribe(int id) { impl_->Unsubscribe(id); }

}  // namespace quarvel::platform::gnome
