/*
 * Runs a script inside KWin and keeps the window table it reports, for callers on other threads.
 * Open connects, registers a Receiver, then loads the script and waits for its first report, so
 * the object is in place before the script's first call. Reports reach State::TakeReport, which
 * replaces the table and wakes Open and Sync. Requests go the other way through State::Send, which
 * queues them until the script's pending fetch can carry them back. One mutex guards the table,
 * queue and fetch, a second the change callback. The destructor unloads the script before the
 * receiver and its thread end.
 */
#include "platform/desktop/kwin/script_window_list.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>

namespace quarvel::platform::kwin {

// window_script.js, built in by CMake.
extern const char kWindowScriptSource[];

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const QString kKWinService = QStringLiteral("org.kde.KWin");
const QString kScriptingPath = QStringLiteral("/Scripting");
const QString kScriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
const QString kPath = QStringLiteral("/org/quarvel/KWinWindows");
const QString kInterface = QStringLiteral("org.quarvel.KWinWindows");

constexpr auto kStartTimeout = 5s;  // loading and starting the script, its first report
constexpr auto kSyncTimeout = 1s;   // a sync request and the report that answers it
constexpr int kCallTimeoutMs = 2000;
// A fetch that has waited this long is answered with no request, so that KWin's own call
// timeout (25 s) never ends the script's chain of fetches.
constexpr auto kFetchAnswerAfter = 15s;
// KeepAlive runs every 5 s and acts once a fetch is older than 15 s, so a quiet fetch is answered
// after about 20 s at the latest, inside KWin's 25 s.
constexpr int kKeepAliveMs = 5000;

const char* const kIntrospection = R"xml(
  <interface name="org.quarvel.KWinWindows">
    <method name="Windows"><arg name="report" type="s" direction="in"/></method>
    <method name="NextRequests"><arg name="requests" type="s" direction="out"/></method>
  </interface>
)xml";

// The D-Bus call to KWin's scripting interface; an invalid message when it failed.
QDBusMessage CallScripting(const QDBusConnection& connection, const QString& method,
                           const QList<QVariant>& arguments) {
  QDBusMessage call =
      QDBusMessage::createMethodCall(kKWinService, kScriptingPath, kScriptingInterface, method);
  call.setArguments(arguments);
  // Blocks the calling thread for up to two seconds. An error reply and a timeout both become the
  // invalid message, which has no arguments.
  QDBusMessage reply = connection.call(call, QDBus::Block, kCallTimeoutMs);
  return reply.type() == QDBusMessage::ReplyMessage ? reply : QDBusMessage();
}

std::string Text(const QJsonValue& value) { return value.toString().toStdString(); }

}  // namespace

// What the connection's thread and the callers share, under one lock.
class ScriptWindowList::State {
 public:
  explicit State(QDBusConnection bus) : connection(std::move(bus)) {}

  QDBusConnection connection;
  QString connectionName;
  QString kwinOwner;  // the unique name KWin answers under: the only caller accepted
  // Empty until Open names the script, and again if KWin refuses to load it; the destructor
  // unloads only a named one.
  QString plugin;
  QThread thread;
  QObject* receiver = nullptr;  // lives on `thread`

  mutable std::mutex mutex;
  std::condition_variable answered;
  std::vector<KWinWindow> windows;
  std::map<std::string, std::uint32_t> idOf;  // uuid -> number
  std::uint32_t nextId = 1;
  long reports = 0;
  long syncAsked = 0;
  long syncAnswered = 0;
  std::optional<QDBusMessage> fetch;  // the script's call waiting for requests
  Clock::time_point fetchSince{};
  // Requests not yet handed over. While the mutex is free, a waiting fetch means this is empty,
  // because Send and TakeFetch hand over as soon as both exist.
  QJsonArray queue;
  bool lost = false;

  std::mutex notifyMutex;
  std::function<void()> onChange;

  // Queues a request and hands the queue to a waiting fetch. Any thread.
  void Send(QJsonObject request) {
    std::optional<QDBusMessage> reply;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (lost) return;
      queue.append(std::move(request));
      reply = TakeFetchLocked();
    }
    // Sent after the mutex is released, so the bus never holds up a thread that reads the table.
    // With no fetch waiting, the request stays queued for the next one.
    if (reply) connection.send(*reply);
  }

  // The reply that hands the queue to the waiting fetch, if one waits.
  std::optional<QDBusMessage> TakeFetchLocked() {
    if (!fetch) return std::nullopt;
    // The caller holds `mutex`. Queue and fetch are cleared together, so a request is handed over
    // once and a fetch answered once. An empty queue goes out as [].
    QDBusMessage reply =
        fetch->createReply(QString::fromUtf8(QJsonDocument(queue).toJson(QJsonDocument::Compact)));
    queue = QJsonArray();
    fetch.reset();
    return reply;
  }

  // The callback runs under notifyMutex but not under `mutex`, so it may call Snapshot or Find. It
  // must not call SetOnChange or destroy the list, as both take notifyMutex again.
  void Notify() {
    std::lock_guard<std::mutex> guard(notifyMutex);
    if (onChange) onChange();
  }

  // Final: `lost` is not reset, and a second call returns early, so the callback hears of the loss
  // once. Waiters in Open and Sync wake at once instead of running into their timeouts.
  void SetLost() {
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (lost) return;
      lost = true;
      windows.clear();
      fetch.reset();
    }
    answered.notify_all();
    Notify();
  }

  // A report from the script: the whole list, and the last sync request it carried out.
  void TakeReport(const QString& text) {
    // Text that is not a JSON object parses to an empty one and counts as a report of no windows.
    const QJsonObject report = QJsonDocument::fromJson(text.toUtf8()).object();
    bool changed = false;
    {
      std::lock_guard<std::mutex> guard(mutex);
      std::vector<KWinWindow> next;
      std::map<std::string, std::uint32_t> ids;
      for (const QJsonValue& value : report.value(QStringLiteral("windows")).toArray()) {
        const QJsonObject item = value.toObject();
        KWinWindow window;
        window.uuid = Text(item.value(QStringLiteral("uuid")));
        // `ids` holds this report's windows only, so a repeated uuid keeps its first record and
        // the later one is dropped.
        if (window.uuid.empty() || ids.count(window.uuid) != 0) continue;
        // A window keeps its number from one report to the next. After A and B get 1 and 2, a
        // report of B and C leaves B at 2 and gives C 3; if A then returns it gets 4, since `idOf`
        // remembers just the last report.
        const auto known = idOf.find(window.uuid);
        window.id = known != idOf.end() ? known->second : nextId++;
        window.title = Text(item.value(QStringLiteral("title")));
        window.appId = Text(item.value(QStringLiteral("appId")));
        const double pid = item.value(QStringLiteral("pid")).toDouble();
        // The range is checked before the cast, which is undefined for a double that does not fit.
        // 4294967295 passes; -1, 4294967296 and a missing pid give 0.
        window.pid = pid > 0 && pid < 4294967296.0 ? static_cast<std::uint32_t>(pid) : 0;
        window.active = item.value(QStringLiteral("active")).toBool();
        window.minimized = item.value(QStringLiteral("minimized")).toBool();
        window.maximized = item.value(QStringLiteral("maximized")).toBool();
        window.skipTaskbar = item.value(QStringLiteral("skipTaskbar")).toBool();
        window.skipSwitcher = item.value(QStringLiteral("skipSwitcher")).toBool();
        ids[window.uuid] = window.id;
        next.push_back(std::move(window));
      }
      // Compares in order as well as content, so windows that merely trade places count as a
      // change.
      changed = next != windows;
      windows = std::move(next);
      idOf = std::move(ids);
      ++reports;
      const long sync = report.value(QStringLiteral("sync")).toInteger();
      // Keeps the highest number seen. A report without `sync` reads as 0 and answers nothing.
      if (sync > syncAnswered) syncAnswered = sync;
    }
    // Wakes waiters even when the list is the same: Sync waits for its number and Open for the
    // first report, not for a change.
    answered.notify_all();
    if (changed) Notify();
  }

  // A fetch from the script: answered at once when requests wait, else kept.
  void TakeFetch(const QDBusMessage& message) {
    std::optional<QDBusMessage> reply;
    {
      std::lock_guard<std::mutex> guard(mutex);
      fetch = message;
      fetchSince = Clock::now();
      if (!queue.isEmpty()) reply = TakeFetchLocked();
    }
    if (reply) connection.send(*reply);
  }

  // Runs on the receiver's timer. The reply carries an empty list, and the script is expected to
  // fetch again.
  void KeepAlive() {
    std::optional<QDBusMessage> reply;
    {
      std::lock_guard<std::mutex> guard(mutex);
      if (fetch && Clock::now() - fetchSince > kFetchAnswerAfter) reply = TakeFetchLocked();
    }
    if (reply) connection.send(*reply);
  }
};

namespace {

// The object the script calls, on the list's thread.
class Receiver final : public QDBusVirtualObject {
 public:
  explicit Receiver(ScriptWindowList::State* state) : state_(state) {}

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    // On an incoming call service() is the sender's unique bus name, hence the comparison with
    // KWin's unique name and not with org.kde.KWin.
    if (message.service() != state_->kwinOwner) {
      connection.send(
          message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                   QStringLiteral("only KWin reports windows")));
      return true;
    }
    // D-Bus lets a caller leave the interface out, so an empty one is accepted.
    if (message.interface() != kInterface && !message.interface().isEmpty()) return false;
    if (message.member() == QStringLiteral("Windows") && message.arguments().size() == 1) {
      state_->TakeReport(message.arguments().at(0).toString());
      connection.send(message.createReply());
      return true;
    }
    if (message.member() == QStringLiteral("NextRequests")) {
      // No reply is sent here: TakeFetch answers now if requests wait, otherwise Send or KeepAlive
      // does so later.
      state_->TakeFetch(message);
      return true;
    }
    return false;
  }

  QString introspect(const QString&) const override { return QString::fromUtf8(kIntrospection); }

 private:
  ScriptWindowList::State* state_;
};

}  // namespace

std::string WindowScript(const std::string& service, const std::string& path) {
  std::string text = kWindowScriptSource;
  for (const auto& [placeholder, value] :
       {std::pair<std::string, std::string>{"@SERVICE@", service}, {"@PATH@", path}}) {
    // Replaces the first occurrence of each placeholder only, and inserts the value as it is,
    // without quoting.
    const std::size_t at = text.find(placeholder);
    if (at != std::string::npos) text.replace(at, placeholder.size(), value);
  }
  return text;
}

std::unique_ptr<ScriptWindowList> ScriptWindowList::Open(std::string* error) {
  auto fail = [error](const std::string& why) {
    if (error != nullptr) *error = why;
    return nullptr;
  };
  if (QCoreApplication::instance() == nullptr) return fail("no QCoreApplication for D-Bus");
  // Each list needs a connection name of its own, because connectToBus returns the existing
  // connection when a name is reused.
  static std::atomic<int> serial{0};
  const QString name = QStringLiteral("quarvel-kwin-windows-%1").arg(serial++);
  auto state =
      std::make_unique<State>(QDBusConnection::connectToBus(QDBusConnection::SessionBus, name));
  state->connectionName = name;
  if (!state->connection.isConnected()) {
    QDBusConnection::disconnectFromBus(name);
    return fail("no session bus");
  }
  const QDBusReply<QString> owner = state->connection.interface()->serviceOwner(kKWinService);
  if (!owner.isValid() || owner.value().isEmpty()) {
    QDBusConnection::disconnectFromBus(name);
    return fail("KWin does not answer on the session bus");
  }
  state->kwinOwner = owner.value();

  auto* receiver = new Receiver(state.get());
  auto* keepAlive = new QTimer(receiver);
  State* raw = state.get();
  QObject::connect(keepAlive, &QTimer::timeout, receiver, [raw] { raw->KeepAlive(); });
  auto* watcher = new QDBusServiceWatcher(kKWinService, state->connection,
                                          QDBusServiceWatcher::WatchForOwnerChange, receiver);
  // Any change of owner ends the list, even when a new KWin takes the name: the script was loaded
  // into the old one.
  QObject::connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, receiver,
                   [raw](const QString&, const QString&, const QString&) { raw->SetLost(); });
  // The receiver has no parent, which moveToThread requires; the timer and the watcher are its
  // children and move with it.
  receiver->moveToThread(&state->thread);
  state->receiver = receiver;
  state->thread.start();
  // A QTimer must be started on its own thread, so the start is queued there.
  QMetaObject::invokeMethod(keepAlive, "start", Qt::QueuedConnection, Q_ARG(int, kKeepAliveMs));
  // From here on the list owns the state, and a failing return cleans up through its destructor.
  // The returns above disconnect by hand.
  std::unique_ptr<ScriptWindowList> list(new ScriptWindowList(std::move(state)));
  if (!raw->connection.registerVirtualObject(kPath, receiver, QDBusConnection::SingleNode)) {
    return fail("cannot register the object the KWin script reports to");
  }

  // The script, written where only this user can read it, for KWin to load.
  QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
  // `file` removes itself when Open returns, which on success is after the first report.
  if (folder.isEmpty() || !QDir(folder).exists()) folder = QDir::tempPath();
  QTemporaryFile file(folder + QStringLiteral("/quarvel-kwin-XXXXXX.js"));
  const std::string script =
      WindowScript(raw->connection.baseService().toStdString(), kPath.toStdString());
  if (!file.open() ||
      file.write(script.data(), static_cast<qint64>(script.size())) !=
          static_cast<qint64>(script.size()) ||
      !file.flush()) {
    return fail("cannot write the KWin script");
  }
  // The unique bus name keeps lists apart inside KWin: ":1.42" gives "quarvel-windows-1_42".
  raw->plugin =
      QStringLiteral("quarvel-windows-") + QString(raw->connection.baseService())
                                               .replace(QLatin1Char(':'), QString())
                                               .replace(QLatin1Char('.'), QLatin1Char('_'));
  const QDBusMessage loaded =
      CallScripting(raw->connection, QStringLiteral("loadScript"), {file.fileName(), raw->plugin});
  // A failed call has no arguments and a refusal is a negative number. Either way there is nothing
  // to unload, so the name is cleared.
  if (loaded.arguments().isEmpty() || loaded.arguments().at(0).toInt() < 0) {
    raw->plugin.clear();
    return fail("KWin refused to load Quarvel's window script");
  }
  if (CallScripting(raw->connection, QStringLiteral("start"), {}).type() !=
      QDBusMessage::ReplyMessage) {
    return fail("KWin did not start Quarvel's window script");
  }
  // The report may already be in, which the predicate sees before waiting. `lock` is declared
  // after `list` and so is released first on a failing return; the list's destructor needs this
  // mutex in Send.
  std::unique_lock<std::mutex> lock(raw->mutex);
  if (!raw->answered.wait_for(lock, kStartTimeout,
                              [raw] { return raw->reports > 0 || raw->lost; }) ||
      raw->lost) {
    return fail("Quarvel's window script does not report from KWin");
  }
  return list;
}

ScriptWindowList::ScriptWindowList(std::unique_ptr<State> state) : state_(std::move(state)) {}

ScriptWindowList::~ScriptWindowList() {
  State& state = *state_;
  {
    // Taking notifyMutex waits for a running callback to finish, and none starts afterwards.
    std::lock_guard<std::mutex> guard(state.notifyMutex);
    state.onChange = nullptr;
  }
  state.Send(QJsonObject{{QStringLiteral("op"), QStringLiteral("stop")}});
  if (!state.plugin.isEmpty() && !state.lost) {
    CallScripting(state.connection, QStringLiteral("unloadScript"), {state.plugin});
  }
  state.connection.unregisterObject(kPath);
  // The receiver and its timer go on their own thread, before it ends.
  QObject* receiver = state.receiver;
  // Blocks until the receiver's thread has run the deletion, so the list must not be destroyed on
  // that thread. Receiver points into State and has to go before it.
  QMetaObject::invokeMethod(
      receiver, [receiver] { delete receiver; }, Qt::BlockingQueuedConnection);
  state.thread.quit();
  state.thread.wait();
  QDBusConnection::disconnectFromBus(state.connectionName);
}

bool ScriptWindowList::Sync() {
  State& state = *state_;
  long asked = 0;
  {
    std::lock_guard<std::mutex> guard(state.mutex);
    if (state.lost) return false;
    // Numbers rise, so one report can answer several callers: one that carries 5 satisfies both 4
    // and 5.
    asked = ++state.syncAsked;
  }
  state.Send(QJsonObject{{QStringLiteral("op"), QStringLiteral("sync")},
                         {QStringLiteral("n"), static_cast<qint64>(asked)}});
  std::unique_lock<std::mutex> lock(state.mutex);
  // Reports are taken on the thread that runs the change callback, so a Sync made from that
  // callback cannot be answered.
  state.answered.wait_for(lock, kSyncTimeout,
                          [&state, asked] { return state.syncAnswered >= asked || state.lost; });
  return !state.lost && state.syncAnswered >= asked;
}

bool ScriptWindowList::Connected() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  return !state_->lost;
}

void ScriptWindowList::SetOnChange(std::function<void()> onChange) {
  std::lock_guard<std::mutex> guard(state_->notifyMutex);
  state_->onChange = std::move(onChange);
}

std::vector<KWinWindow> ScriptWindowList::Snapshot() const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  // Copied under the lock, because the next report replaces the whole vector.
  return state_->windows;
}

std::optional<KWinWindow> ScriptWindowList::Find(std::uint32_t id) const {
  std::lock_guard<std::mutex> guard(state_->mutex);
  for (const KWinWindow& window : state_->windows) {
    if (window.id == id) return window;
  }
  return std::nullopt;
}

namespace {

// Sends the window's uuid, as the numbers exist only on this side. True means the window was
// listed and the connection still stood, not that KWin has carried the request out.
bool Request(ScriptWindowList& list, ScriptWindowList::State& state, std::uint32_t id,
             const char* op, std::optional<bool> on) {
  const std::optional<KWinWindow> window = list.Find(id);
  if (!window) return false;
  QJsonObject request{{QStringLiteral("op"), QString::fromLatin1(op)},
                      {QStringLiteral("uuid"), QString::fromStdString(window->uuid)}};
  if (on) request.insert(QStringLiteral("on"), *on);
  state.Send(std::move(request));
  return list.Connected();
}

}  // namespace

bool ScriptWindowList::Activate(std::uint32_t id) {
  return Request(*this, *state_, id, "activate", std::nullopt);
}

bool ScriptWindowList::SetMinimized(std::uint32_t id, bool minimized) {
  return Request(*this, *state_, id, "minimize", minimized);
}

bool ScriptWindowList::SetMaximized(std::uint32_t id, bool maximized) {
  return Request(*this, *state_, id, "maximize", maximized);
}

}  // namespace quarvel::platform::kwin
