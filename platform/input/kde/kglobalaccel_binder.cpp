/*
 * Binds keys to chords through blocking D-Bus calls to KGlobalAccel, made on the thread that calls
 * Start, Apply, TakenBy or Stop. Signals come back to a receiver object living on Impl's own
 * thread, which passes presses, layout changes and the service's end on to BinderEvents. Both
 * sides share the per-key tables and the current chord naming under one mutex, which is released
 * before any D-Bus call or event callback. Start builds everything before that thread runs, and
 * Stop takes it down in reverse before the tables go.
 */
#include "platform/input/kde/kglobalaccel_binder.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QObject>
#include <QThread>
#include <array>
#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>

#include "platform/input/kde/kde_chords.h"
#include "platform/input/kde/kwin_keymap.h"

namespace quarvel::platform::input {

namespace {

using Clock = std::chrono::steady_clock;

const QString kService = QStringLiteral("org.kde.kglobalaccel");
const QString kPath = QStringLiteral("/kglobalaccel");
const QString kInterface = QStringLiteral("org.kde.KGlobalAccel");
const QString kComponentInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString kComponent = QStringLiteral("quarvel");
const QString kComponentPath = QStringLiteral("/component/quarvel");
const QString kFriendlyName = QStringLiteral("Quarvel");
const QString kLayoutService = QStringLiteral("org.kde.keyboard");
const QString kLayoutPath = QStringLiteral("/Layouts");
const QString kLayoutInterface = QStringLiteral("org.kde.KeyboardLayouts");
const QString kActionPrefix = QStringLiteral("key-");

// setShortcut's flags: mark the action present (active), and take the keys given rather
// than those a configuration file remembers.
constexpr uint kSetPresent = 2;
constexpr uint kNoAutoloading = 4;
// Bounds each single call, not a whole operation: one Bind makes several calls in a row, so it can
// block for a multiple of this.
constexpr int kCallTimeoutMs = 3000;
// A press signal this soon after the last one of the same key, with no release between,
// is the key's auto-repeat.
constexpr auto kRepeatGap = std::chrono::milliseconds(700);

// The four fields KGlobalAccel identifies an action by: component, action, then the two names
// shown to the user. Index 7 becomes "key-7". Callers that only release or deactivate an action
// pass an empty shown name.
QStringList ActionId(int keyIndex, const QString& friendly) {
  return {kComponent, kActionPrefix + QString::number(keyIndex), kFriendlyName, friendly};
}

// A key sequence as KGlobalAccel sends it over D-Bus ("(ai)"): up to four Qt key codes,
// 0 where unused. Built here without Qt GUI's QKeySequence.
struct KeySequence {
  QList<int> keys;
};

// Pads a copy to the four slots of the wire form: {chord} goes out as {chord, 0, 0, 0}.
QDBusArgument& operator<<(QDBusArgument& argument, const KeySequence& sequence) {
  argument.beginStructure();
  QList<int> keys = sequence.keys;
  while (keys.size() < 4) keys.append(0);
  argument << keys;
  argument.endStructure();
  return argument;
}

// The padding zeros stay in the list, so a reader must take the first key and not the size.
const QDBusArgument& operator>>(const QDBusArgument& argument, KeySequence& sequence) {
  argument.beginStructure();
  argument >> sequence.keys;
  argument.endStructure();
  return argument;
}

// Returns -1 for a foreign prefix, a missing or malformed number, or an index outside the table.
// Callers use the result as an array index, so this range check is what keeps a signal's text from
// reaching past the arrays.
int KeyIndexOf(const QString& action) {
  if (!action.startsWith(kActionPrefix)) return -1;
  bool ok = false;
  const int index = action.mid(kActionPrefix.size()).toInt(&ok);
  return ok && index >= 0 && index < kBindableKeys ? index : -1;
}

}  // namespace
}  // namespace quarvel::platform::input

// The macro specialises a template in the global namespace, so the project's namespace closes
// before it and reopens after. It has to precede the first QVariant::fromValue of a KeySequence.
Q_DECLARE_METATYPE(quarvel::platform::input::KeySequence)

namespace quarvel::platform::input {

namespace {

// Tells a KGlobalAccel that lacks a method from one that failed or timed out; only the former
// makes the callers try the older form of a call.
bool UnknownMethod(const QDBusMessage& reply) {
  return reply.type() == QDBusMessage::ErrorMessage &&
         reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
}

}  // namespace

// Receives the D-Bus signals on the binder's thread.
class KGlobalAccelReceiver final : public QObject {
  Q_OBJECT
 public:
  explicit KGlobalAccelReceiver(KGlobalAccelBinder::Impl* impl) : impl_(impl) {}

 public Q_SLOTS:
  void pressed(const QString& component, const QString& action, qlonglong timestamp);
  void released(const QString& component, const QString& action, qlonglong timestamp);
  void layoutChanged(uint layout);
  void layoutListChanged();

 private:
  // Not owned. Stop deletes the receiver before it frees the Impl, so the pointer holds for the
  // receiver's whole life.
  KGlobalAccelBinder::Impl* impl_;
};

class KGlobalAccelBinder::Impl {
 public:
  // The counter gives every Impl a connection name of its own; connectToBus would hand back an
  // existing connection if the name were already in use.
  Impl()
      : connectionName(QStringLiteral("quarvel-kglobalaccel-%1").arg(connections++)),
        connection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName)) {}
  ~Impl() { QDBusConnection::disconnectFromBus(connectionName); }

  static inline std::atomic<int> connections{0};
  // Must stay declared before connection, whose initialiser reads it.
  QString connectionName;
  QDBusConnection connection;
  // Not owned; set before the thread starts and used from that thread until Stop has deleted the
  // receiver, so it has to live that long.
  BinderEvents* events = nullptr;
  QThread thread;
  KGlobalAccelReceiver* receiver = nullptr;
  std::unique_ptr<KWinKeymap> keymap;
  // Written once in Start before the thread runs and only read afterwards, which is why it sits
  // outside the mutex.
  bool keypadModifier = false;
  bool started = false;

  mutable std::mutex mutex;  // guards what follows
  std::unique_ptr<KdeChords> chords;
  // With layout, tells which keymap and layout chords was built from, so that Remap can recognise
  // a signal that changes nothing.
  std::uint64_t keymapSerial = 0;
  std::uint32_t layout = 0;
  // Outlives active: an unbound key keeps its chord here, because its action still holds that
  // chord in KGlobalAccel while inactive.
  std::array<int, kBindableKeys> registered{};        // the chord each action holds, 0: none
  std::array<bool, kBindableKeys> active{};           // set present: KWin consumes the chord
  // Lets Remap ask what the same physical key is called under a new keymap.
  std::array<std::uint16_t, kBindableKeys> codeOf{};  // the key code each action was made for
  std::array<bool, kBindableKeys> down{};
  std::array<Clock::time_point, kBindableKeys> lastPress{};

  // Blocks the calling thread until the reply or the timeout. A failure comes back as an error
  // message rather than an exception, so results go through Ok() before their arguments are read.
  QDBusMessage Call(const QString& method, const QList<QVariant>& arguments,
                    const QString& service = kService, const QString& path = kPath,
                    const QString& interface = kInterface) const {
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, method);
    call.setArguments(arguments);
    return connection.call(call, QDBus::Block, kCallTimeoutMs);
  }

  static bool Ok(const QDBusMessage& reply) { return reply.type() == QDBusMessage::ReplyMessage; }

  // Falls back to 0, the first layout, when the layout service is absent or gives no value.
  std::uint32_t CurrentLayout() const {
    const QDBusMessage reply =
        Call(QStringLiteral("getLayout"), {}, kLayoutService, kLayoutPath, kLayoutInterface);
    return Ok(reply) && !reply.arguments().isEmpty() ? reply.arguments().at(0).toUInt() : 0;
  }

  // KWin 6 reports keypad keys with Qt's keypad modifier; KWin 5 does not.
  bool KWinMarksKeypad() const {
    const QDBusMessage reply =
        Call(QStringLiteral("supportInformation"), {}, QStringLiteral("org.kde.KWin"),
             QStringLiteral("/KWin"), QStringLiteral("org.kde.KWin"));
    if (!Ok(reply) || reply.arguments().isEmpty()) return false;
    const QString text = reply.arguments().at(0).toString();
    const QString marker = QStringLiteral("KWin version: ");
    const qsizetype at = text.indexOf(marker);
    // Two characters are enough for the major version: "6.1.4" gives "6.", cut at the dot to 6,
    // while "5.27" gives 5 and a two-digit major is kept whole. A missing marker counts as the
    // older behaviour.
    return at >= 0 && text.mid(at + marker.size(), 2).section(QLatin1Char('.'), 0, 0).toInt() >= 6;
  }

  // The chords of KWin's keymap and layout now; null when none can be built.
  std::unique_ptr<KdeChords> ReadChords(std::uint64_t* keymapRead, std::uint32_t* layoutNow) const {
    // Without a Wayland connection the text is empty and *keymapRead keeps the caller's value; the
    // chords then come from FromNames below.
    const std::string text = keymap != nullptr ? keymap->Read(keymapRead) : std::string();
    *layoutNow = CurrentLayout();
    if (!text.empty()) {
      if (auto fromKeymap = KdeChords::FromKeymap(text, *layoutNow, keypadModifier))
        return fromKeymap;
    }
    return KdeChords::FromNames(nullptr, nullptr, keypadModifier);
  }

  // The layout or the keyboard configuration changed: when a held chord is named
  // differently now, Quarvel's chords go inactive and the capture binds anew.
  void Remap() {
    // Runs on the receiver's thread. The keymap and layout are read before the mutex is taken,
    // since both reads wait for another process.
    std::uint64_t keymapRead = 0;
    std::uint32_t layoutNow = 0;
    std::unique_ptr<KdeChords> next = ReadChords(&keymapRead, &layoutNow);
    // Keeps the present naming and bindings when no new one can be built.
    if (next == nullptr) return;
    std::vector<int> stale;
    {
      std::lock_guard<std::mutex> guard(mutex);
      // One change can be announced by more than one signal; the later ones find the same serial
      // and layout and stop here.
      if (keymapRead == keymapSerial && layoutNow == layout) return;
      keymapSerial = keymapRead;
      layout = layoutNow;
      for (int index = 0; index < kBindableKeys; ++index) {
        // Compares the chord held now with what the same key would be named. A key bound as
        // Ctrl+Alt+Y that turns into Ctrl+Alt+Z on a German layout is stale; keys holding no chord
        // are skipped.
        if (registered[index] != 0 && next->ChordOf(codeOf[index]) != registered[index]) {
          stale.push_back(index);
        }
      }
      // Replaced even when nothing is stale, so that later binds are named by the new layout.
      chords = std::move(next);
    }
    if (stale.empty()) return;
    // One stale chord is enough to release every active key, since the capture binds all of them
    // again after Lost().
    for (int index = 0; index < kBindableKeys; ++index) {
      bool wasActive = false;
      {
        std::lock_guard<std::mutex> guard(mutex);
        wasActive = active[index];
        // Cleared before the D-Bus call, so a press signal still on its way is dropped by Pressed.
        // The entry in registered stays, because the inactive action still holds its old chord and
        // Bind may have to free it.
        active[index] = false;
        down[index] = false;
      }
      if (wasActive) Call(QStringLiteral("setInactive"), {ActionId(index, QString())});
    }
    // Called with the mutex released: it is not recursive, and a handler that called back into the
    // binder would otherwise deadlock.
    events->Lost();
  }

  void Pressed(const QString& component, const QString& action) {
    const int index = KeyIndexOf(action);
    if (component != kComponent || index < 0) return;
    {
      std::lock_guard<std::mutex> guard(mutex);
      // Drops a press that was sent before its key was unbound but arrives after.
      if (!active[index]) return;
      const Clock::time_point now = Clock::now();
      // Measured from the latest signal, not the first, so a long hold stays one press: signals at
      // 0, 500 and 530 ms report only the first. If a release was lost, a press 700 ms or more
      // after the last signal counts as new again.
      const bool repeat = down[index] && now - lastPress[index] < kRepeatGap;
      down[index] = true;
      lastPress[index] = now;
      if (repeat) return;
    }
    events->Pressed(index);
  }

  void Released(const QString& component, const QString& action) {
    const int index = KeyIndexOf(action);
    if (component != kComponent || index < 0) return;
    std::lock_guard<std::mutex> guard(mutex);
    // Only ends the repeat check, so that a quick second press is reported; releases are not
    // passed on to the events.
    down[index] = false;
  }

  // The actions of Quarvel's component that KGlobalAccel knows, from this run or another.
  std::vector<QString> KnownActions() const {
    std::vector<QString> actions;
    const QDBusMessage reply =
        Call(QStringLiteral("shortcutNames"), {}, kService, kComponentPath, kComponentInterface);
    if (!Ok(reply) || reply.arguments().isEmpty()) return actions;
    for (const QString& name : reply.arguments().at(0).toStringList()) actions.push_back(name);
    return actions;
  }

  // Runs in Start before the receiver exists and in Stop after its thread has ended, so no signal
  // is handled while the actions disappear.
  void UnregisterAll() {
    for (const QString& action : KnownActions()) {
      Call(QStringLiteral("unregister"), {kComponent, action});
    }
    std::lock_guard<std::mutex> guard(mutex);
    registered.fill(0);
    active.fill(false);
  }

  // Sets the action's one chord (0: none) and returns the first keys of the sequences
  // KGlobalAccel holds for it afterwards; nothing when the call failed. KGlobalAccel since
  // KDE Frameworks 5.90 takes key sequences (the only form some KDE 6 builds keep); older
  // ones take plain key codes.
  std::optional<QList<int>> SetShortcut(const QStringList& action, int chord, uint flags) const {
    QList<KeySequence> sequences;
    // A chord of 0 sends an empty list, which clears the action's shortcut.
    if (chord != 0) sequences.append(KeySequence{{chord}});
    QDBusMessage reply =
        Call(QStringLiteral("setShortcutKeys"), {action, QVariant::fromValue(sequences), flags});
    if (Ok(reply) && !reply.arguments().isEmpty()) {
      QList<int> keys;
      for (const KeySequence& held : qdbus_cast<QList<KeySequence>>(reply.arguments().at(0))) {
        // Just the first key of each sequence matters, as these shortcuts are single chords and
        // the rest is padding.
        if (!held.keys.isEmpty()) keys.append(held.keys.first());
      }
      return keys;
    }
    // Any other error is final and gives nullopt. That differs from an empty list, which means the
    // call worked but the action holds no key.
    if (!UnknownMethod(reply)) return std::nullopt;
    const QList<int> plain = chord != 0 ? QList<int>{chord} : QList<int>{};
    reply = Call(QStringLiteral("setShortcut"), {action, QVariant::fromValue(plain), flags});
    if (!Ok(reply) || reply.arguments().isEmpty()) return std::nullopt;
    return qdbus_cast<QList<int>>(reply.arguments().at(0));
  }

  // The action id ([component, action, friendly names]) that holds the chord, empty when none.
  QStringList OwnerOf(int chord) const {
    QDBusMessage reply =
        Call(QStringLiteral("actionList"), {QVariant::fromValue(KeySequence{{chord}})});
    // The older method takes the bare key code where actionList takes a sequence.
    if (UnknownMethod(reply)) reply = Call(QStringLiteral("action"), {chord});
    if (!Ok(reply) || reply.arguments().isEmpty()) return {};
    return reply.arguments().at(0).toStringList();
  }

  // Names the key, frees the chord if an idle key of ours still holds it, registers the action,
  // then asks for the chord and judges by what KGlobalAccel says it granted. The mutex is held
  // only around the table accesses, not during the calls.
  ChangeResult Bind(const CaptureKey& key) {
    int chord = 0;
    QString friendly;
    int owner = -1;
    {
      std::lock_guard<std::mutex> guard(mutex);
      chord = chords->ChordOf(key.code);
      if (chord == 0) return ChangeResult::Unnamed;
      friendly = QString::fromStdString(chords->NameOf(key.code));
      for (int index = 0; index < kBindableKeys; ++index) {
        if (index != key.index && registered[index] == chord) owner = index;
      }
      // Another key of the table names the same chord here (a keypad key and its
      // counterpart on KWin 5): the one that holds it keeps it.
      if (owner >= 0 && active[owner]) return ChangeResult::Unnamed;
    }
    // The other key is inactive but its action still holds the chord, which would make this bind
    // come back as Taken. Example: key 3 holds Y and key 5 holds Z, and a layout change swaps
    // them. Binding key 3 to Z first clears key 5; key 5 then finds Y free, because key 3 has
    // moved to Z.
    if (owner >= 0) {
      SetShortcut(ActionId(owner, QString()), 0, kNoAutoloading);
      std::lock_guard<std::mutex> guard(mutex);
      registered[owner] = 0;
    }
    const QStringList action = ActionId(key.index, friendly);
    // Registration comes first, so that the action exists when its shortcut is set.
    if (!Ok(Call(QStringLiteral("doRegister"), {action}))) return ChangeResult::Failed;
    std::optional<QList<int>> keys = SetShortcut(action, chord, kSetPresent | kNoAutoloading);
    if (!keys) return ChangeResult::Failed;
    std::lock_guard<std::mutex> guard(mutex);
    codeOf[key.index] = key.code;
    // KGlobalAccel answers with the keys the action really has. If the requested chord is not
    // among them, something else holds it.
    if (!keys->contains(chord)) {
      registered[key.index] = 0;
      return ChangeResult::Taken;
    }
    registered[key.index] = chord;
    active[key.index] = true;
    down[key.index] = false;
    return ChangeResult::Done;
  }

  // Leaves the action registered with its chord and only makes it inactive. A key that is not
  // active needs no call and counts as Done; when the call fails the key stays marked active, so a
  // later Unbind tries again.
  ChangeResult Unbind(const CaptureKey& key) {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (!active[key.index]) return ChangeResult::Done;
    }
    if (!Ok(Call(QStringLiteral("setInactive"), {ActionId(key.index, QString())}))) {
      return ChangeResult::Failed;
    }
    std::lock_guard<std::mutex> guard(mutex);
    active[key.index] = false;
    down[key.index] = false;
    return ChangeResult::Done;
  }
};

void KGlobalAccelReceiver::pressed(const QString& component, const QString& action, qlonglong) {
  impl_->Pressed(component, action);
}
void KGlobalAccelReceiver::released(const QString& component, const QString& action, qlonglong) {
  impl_->Released(component, action);
}
// The layout number in the signal is ignored, because Remap asks for the current one together with
// the keymap.
void KGlobalAccelReceiver::layoutChanged(uint) { impl_->Remap(); }
void KGlobalAccelReceiver::layoutListChanged() { impl_->Remap(); }

// Defined here like the destructor, because the unique_ptr member needs Impl to be a complete
// type.
KGlobalAccelBinder::KGlobalAccelBinder() = default;

KGlobalAccelBinder::~KGlobalAccelBinder() { Stop(); }

bool KGlobalAccelBinder::Start(BinderEvents& events, std::string* error) {
  auto fail = [error](const char* why) {
    if (error != nullptr) *error = why;
    return false;
  };
  if (QCoreApplication::instance() == nullptr) return fail("no QCoreApplication for D-Bus");
  if (impl_ != nullptr) return fail("the binder runs already");
  // Qt D-Bus can only marshal these types once they are registered, so this precedes the first
  // shortcut call.
  qDBusRegisterMetaType<QList<int>>();
  qDBusRegisterMetaType<KeySequence>();
  qDBusRegisterMetaType<QList<KeySequence>>();
  // Held locally until the setup is done: an early failure destroys it and leaves impl_ null, so
  // Start can be tried again.
  auto impl = std::make_unique<Impl>();
  if (!impl->connection.isConnected()) return fail("no session bus");
  const QDBusReply<bool> present = impl->connection.interface()->isServiceRegistered(kService);
  if (!present.isValid() || !present.value()) {
    return fail("KGlobalAccel does not answer on the session bus (KWin provides it)");
  }
  impl->events = &events;
  // May be null without failing Start, since ReadChords has a fallback.
  impl->keymap = KWinKeymap::Open();
  // Has to come before ReadChords, which passes the flag on to the chord naming.
  impl->keypadModifier = impl->KWinMarksKeypad();
  impl->chords = impl->ReadChords(&impl->keymapSerial, &impl->layout);
  if (impl->chords == nullptr)
    return fail("no keyboard layout to name the keys (xkeyboard-config)");
  // Actions a copy that was killed left behind would hold their keys: they go first.
  impl->UnregisterAll();

  // Has no parent, because Qt does not move an object with a parent to another thread. Stop
  // deletes it.
  auto* receiver = new KGlobalAccelReceiver(impl.get());
  // Stays valid when the unique_ptr is moved into impl_ below, as the object itself does not move.
  Impl* raw = impl.get();
  // As children of the receiver, both watchers move to its thread and are deleted with it; having
  // the receiver as context makes their lambdas run there too.
  auto* watcher = new QDBusServiceWatcher(kService, impl->connection,
                                          QDBusServiceWatcher::WatchForUnregistration, receiver);
  QObject::connect(watcher, &QDBusServiceWatcher::serviceUnregistered, receiver,
                   [raw] { raw->events->Gone(); });
  auto* layouts = new QDBusServiceWatcher(kLayoutService, impl->connection,
                                          QDBusServiceWatcher::WatchForRegistration, receiver);
  // A layout service that appears or restarts may report another layout than the one the chords
  // were named by.
  QObject::connect(layouts, &QDBusServiceWatcher::serviceRegistered, receiver,
                   [raw] { raw->Remap(); });
  receiver->moveToThread(&impl->thread);
  impl->receiver = receiver;
  impl->thread.start();
  QDBusConnection& bus = impl->connection;
  const bool connected = bus.connect(kService, kComponentPath, kComponentInterface,
                                     QStringLiteral("globalShortcutPressed"), receiver,
                                     SLOT(pressed(QString, QString, qlonglong))) &&
                         bus.connect(kService, kComponentPath, kComponentInterface,
                                     QStringLiteral("globalShortcutReleased"), receiver,
                                     SLOT(released(QString, QString, qlonglong)));
  // These results are not checked: without the layout service binding still works, only layout
  // changes go unnoticed.
  bus.connect(kLayoutService, kLayoutPath, kLayoutInterface, QStringLiteral("layoutChanged"),
              receiver, SLOT(layoutChanged(uint)));
  bus.connect(kLayoutService, kLayoutPath, kLayoutInterface, QStringLiteral("layoutListChanged"),
              receiver, SLOT(layoutListChanged()));
  impl->started = true;
  // Must be set before the Stop() below, which does its work through impl_.
  impl_ = std::move(impl);
  if (!connected) {
    Stop();
    return fail("cannot receive KGlobalAccel's shortcut signals");
  }
  return true;
}

std::string KGlobalAccelBinder::TakenBy(const CaptureKey& key) {
  if (impl_ == nullptr) return "";
  int chord = 0;
  {
    std::lock_guard<std::mutex> guard(impl_->mutex);
    // Copied out under the lock, as Remap may replace chords meanwhile; the owner is then asked
    // without it.
    chord = impl_->chords->ChordOf(key.code);
  }
  if (chord == 0) return "";
  const QStringList owner = impl_->OwnerOf(chord);
  // A chord held by our own component is not reported as taken.
  if (owner.size() < 4 || owner.at(0) == kComponent) return "";
  // Prefers the shown names and falls back to the internal ones. An owner of kwin, "Window Close",
  // KWin, "Close Window" reads as "the KDE shortcut 'Close Window' of KWin".
  const QString action = owner.at(3).isEmpty() ? owner.at(1) : owner.at(3);
  const QString component = owner.at(2).isEmpty() ? owner.at(0) : owner.at(2);
  return QStringLiteral("the KDE shortcut '%1' of %2").arg(action, component).toStdString();
}

void KGlobalAccelBinder::Apply(std::span<const ChordChange> changes,
                               std::span<ChangeResult> results) {
  for (std::size_t i = 0; i < changes.size() && i < results.size(); ++i) {
    const CaptureKey& key = changes[i].key;
    // The only index check on this path: Bind and Unbind index their arrays without one. A
    // rejected change fails alone and the rest are still applied.
    if (impl_ == nullptr || key.index < 0 || key.index >= kBindableKeys) {
      results[i] = ChangeResult::Failed;
      continue;
    }
    results[i] = changes[i].bind ? impl_->Bind(key) : impl_->Unbind(key);
  }
}

// The order matters: signals off, receiver deleted, thread ended, actions unregistered, and only
// then the Impl freed. A second call finds impl_ null and returns.
void KGlobalAccelBinder::Stop() {
  if (impl_ == nullptr) return;
  Impl& impl = *impl_;
  QDBusConnection& bus = impl.connection;
  bus.disconnect(kService, kComponentPath, kComponentInterface,
                 QStringLiteral("globalShortcutPressed"), impl.receiver,
                 SLOT(pressed(QString, QString, qlonglong)));
  bus.disconnect(kService, kComponentPath, kComponentInterface,
                 QStringLiteral("globalShortcutReleased"), impl.receiver,
                 SLOT(released(QString, QString, qlonglong)));
  bus.disconnect(kLayoutService, kLayoutPath, kLayoutInterface, QStringLiteral("layoutChanged"),
                 impl.receiver, SLOT(layoutChanged(uint)));
  bus.disconnect(kLayoutService, kLayoutPath, kLayoutInterface, QStringLiteral("layoutListChanged"),
                 impl.receiver, SLOT(layoutListChanged()));
  // The receiver and its watchers go on their own thread, before it ends: no event after.
  KGlobalAccelReceiver* receiver = impl.receiver;
  // Waits for a slot in progress and then deletes the receiver on its own thread. A blocking
  // queued call deadlocks on the thread it targets, so Stop must not be called from within a
  // BinderEvents callback made there.
  QMetaObject::invokeMethod(
      receiver, [receiver] { delete receiver; }, Qt::BlockingQueuedConnection);
  impl.thread.quit();
  // A QThread must not be destroyed while it still runs.
  impl.thread.wait();
  // Nothing of Quarvel's keeps a key, now or in a later session.
  impl.UnregisterAll();
  impl_.reset();
}

std::string KGlobalAccelBinder::ChordName(const CaptureKey& key) const {
  if (impl_ == nullptr) return "";
  // Keeps Remap from replacing chords while the name is being read.
  std::lock_guard<std::mutex> guard(impl_->mutex);
  return impl_->chords->NameOf(key.code);
}

}  // namespace quarvel::platform::input

#include "kglobalaccel_binder.moc"
