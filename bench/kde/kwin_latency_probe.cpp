// Times, on a KWin that grants it its restricted interfaces, how long a window takes to
// become active:
//
//   kwin_latency_probe keys N CODES_A TITLE_A CODES_B TITLE_B [CODES_A2 CODES_B2]
//     presses the chords (evdev codes joined by '+') through KWin's fake keyboard, in
//     turn, N times in all, from the press to KWin reporting the window active: the whole
//     way of a hot key, whoever acts on it. With a second pair of chords for the same
//     windows, the pairs take turns too (N presses of each), so that both meet the same
//     load of the machine; the first pair is reported as "keys", the second as "keys2";
//   kwin_latency_probe requests N TITLE_A TITLE_B
//     asks for the activation itself, in turn, N times for each way the KWin desktop can
//     ask: the window-management protocol, the long-lived script, and a script loaded
//     for the one request.
//
// Prints "<what> <latency in microseconds>" per try and "median <what> <microseconds>".
// The window states come from a window-management client of the probe's own.
#include <wayland-client.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QTemporaryFile>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "fake-input-client-protocol.h"
#include "platform/desktop/kwin/kwin_desktop.h"
#include "platform/desktop/kwin/plasma_window_list.h"
#include "platform/desktop/kwin/script_window_list.h"

using namespace quarvel::platform::kwin;
using Clock = std::chrono::steady_clock;

namespace {

// The windows' states, as KWin reports them.
class Observer {
 public:
  explicit Observer(std::unique_ptr<PlasmaWindowList> list) : list_(std::move(list)) {
    list_->SetOnChange([this] {
      std::lock_guard<std::mutex> guard(mutex_);
      ++changes_;
      changed_.notify_all();
    });
  }
  ~Observer() { list_->SetOnChange(nullptr); }

  std::uint32_t IdOf(const std::string& title) {
    list_->Sync();
    for (const KWinWindow& window : list_->Snapshot()) {
      if (window.title == title) return window.id;
    }
    return 0;
  }

  bool Active(std::uint32_t id) {
    const auto window = list_->Find(id);
    return window && window->active;
  }

  // Waits until the window is active; false after two seconds.
  bool WaitActive(std::uint32_t id) {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(2), [&] {
      lock.unlock();
      const bool active = Active(id);
      lock.lock();
      return active;
    });
  }

  PlasmaWindowList& List() { return *list_; }

 private:
  std::unique_ptr<PlasmaWindowList> list_;
  std::mutex mutex_;
  std::condition_variable changed_;
  long changes_ = 0;
};

class Keyboard {
 public:
  bool Open() {
    display_ = wl_display_connect(nullptr);
    if (display_ == nullptr) return false;
    static const wl_registry_listener kListener = {
        [](void* data, wl_registry* registry, std::uint32_t name, const char* interface,
           std::uint32_t version) {
          if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
            *static_cast<org_kde_kwin_fake_input**>(data) = static_cast<org_kde_kwin_fake_input*>(
                wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
          }
        },
        [](void*, wl_registry*, std::uint32_t) {}};
    wl_registry_add_listener(wl_display_get_registry(display_), &kListener, &input_);
    wl_display_roundtrip(display_);
    if (input_ == nullptr) return false;
    org_kde_kwin_fake_input_authenticate(input_, "Quarvel bench", "times hot keys");
    return wl_display_roundtrip(display_) >= 0;
  }

  void Chord(const std::vector<std::uint32_t>& codes) {
    for (std::uint32_t code : codes) org_kde_kwin_fake_input_keyboard_key(input_, code, 1);
    for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
      org_kde_kwin_fake_input_keyboard_key(input_, *code, 0);
    }
    wl_display_flush(display_);
  }

  void Sync() { wl_display_roundtrip(display_); }

 private:
  wl_display* display_ = nullptr;
  org_kde_kwin_fake_input* input_ = nullptr;
};

std::vector<std::uint32_t> Codes(const std::string& text) {
  std::vector<std::uint32_t> codes;
  std::istringstream parts(text);
  for (std::string part; std::getline(parts, part, '+');) {
    codes.push_back(static_cast<std::uint32_t>(std::stoul(part)));
  }
  return codes;
}

void Report(const char* what, std::vector<double> latencies) {
  if (latencies.empty()) {
    std::printf("median %s none\n", what);
    return;
  }
  std::sort(latencies.begin(), latencies.end());
  const std::size_t n = latencies.size();
  const double median =
      n % 2 == 1 ? latencies[n / 2] : (latencies[n / 2 - 1] + latencies[n / 2]) / 2;
  std::printf("median %s %.1f\n", what, median);
  std::fflush(stdout);
}

double Micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

// Alternates between the two windows, timing `activate` from its call to the window
// being active; a try whose window was active already does not count.
std::vector<double> Alternate(Observer& observer, int tries, std::uint32_t a, std::uint32_t b,
                              const char* what,
                              const std::function<void(int, std::uint32_t)>& activate) {
  std::vector<double> latencies;
  for (int i = 0; i < tries; ++i) {
    const std::uint32_t target = i % 2 == 0 ? a : b;
    observer.List().Sync();
    if (observer.Active(target)) continue;
    const auto start = Clock::now();
    activate(i, target);
    if (!observer.WaitActive(target)) {
      std::fprintf(stderr, "kwin_latency_probe: %s: the window did not become active\n", what);
      continue;
    }
    latencies.push_back(Micros(Clock::now() - start));
    std::printf("%s %.1f\n", what, latencies.back());
  }
  return latencies;
}

const char* const kOneShot = R"js(
(function () {
  var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
  for (var i = 0; i < list.length; i++) {
    if (String(list[i].internalId) === "@UUID@") {
      if (workspace.windowList) workspace.activeWindow = list[i]; else workspace.activeClient = list[i];
    }
  }
})();
)js";

// Loads and starts a script that activates the window, as a one-request client would.
void OneShot(const std::string& uuid, int serial) {
  QTemporaryFile file(QStringLiteral("/tmp/qv-oneshot-XXXXXX.js"));
  file.setAutoRemove(false);
  std::string text = kOneShot;
  text.replace(text.find("@UUID@"), 6, uuid);
  file.open();
  file.write(text.data(), static_cast<qint64>(text.size()));
  file.close();
  const QString plugin = QStringLiteral("qv-oneshot-%1").arg(serial);
  QDBusConnection bus = QDBusConnection::sessionBus();
  auto call = [&bus](const QString& method, const QList<QVariant>& args) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                       QStringLiteral("org.kde.kwin.Scripting"), method);
    message.setArguments(args);
    bus.call(message);
  };
  call(QStringLiteral("loadScript"), {file.fileName(), plugin});
  call(QStringLiteral("start"), {});
}

void UnloadOneShots(int count) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  for (int i = 0; i < count; ++i) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
        QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("unloadScript"));
    message.setArguments({QStringLiteral("qv-oneshot-%1").arg(i)});
    bus.call(message);
  }
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  const std::string mode = argc > 1 ? argv[1] : "";
  const int tries = argc > 2 ? std::atoi(argv[2]) : 0;
  std::string error;
  auto list = PlasmaWindowList::Open(nullptr, &error);
  if (list == nullptr) {
    std::fprintf(stderr, "kwin_latency_probe: %s\n", error.c_str());
    return 1;
  }
  Observer observer(std::move(list));

  if (mode == "keys" && (argc == 7 || argc == 9)) {
    Keyboard keyboard;
    if (!keyboard.Open()) {
      std::fprintf(stderr, "kwin_latency_probe: no fake keyboard\n");
      return 1;
    }
    const std::uint32_t a = observer.IdOf(argv[4]), b = observer.IdOf(argv[6]);
    const auto codesA = Codes(argv[3]), codesB = Codes(argv[5]);
    if (a == 0 || b == 0) return 1;
    if (argc == 7) {
      Report("keys", Alternate(observer, tries, a, b, "keys", [&](int, std::uint32_t target) {
               keyboard.Chord(target == a ? codesA : codesB);
             }));
      return 0;
    }
    const auto secondA = Codes(argv[7]), secondB = Codes(argv[8]);
    std::vector<double> first, second;
    for (int round = 0; round < tries / 2; ++round) {
      const bool useSecond = round % 2 == 1;
      auto latencies = Alternate(observer, 2, a, b, useSecond ? "keys2" : "keys",
                                 [&](int, std::uint32_t target) {
                                   if (useSecond)
                                     keyboard.Chord(target == a ? secondA : secondB);
                                   else
                                     keyboard.Chord(target == a ? codesA : codesB);
                                 });
      (useSecond ? second : first)
          .insert((useSecond ? second : first).end(), latencies.begin(), latencies.end());
    }
    Report("keys", first);
    Report("keys2", second);
    return 0;
  }
  if (mode == "requests" && argc == 5) {
    const std::uint32_t a = observer.IdOf(argv[3]), b = observer.IdOf(argv[4]);
    if (a == 0 || b == 0) return 1;
    PlasmaWindowList& protocol = observer.List();
    Report("protocol", Alternate(observer, tries, a, b, "protocol",
                                 [&](int, std::uint32_t target) { protocol.Activate(target); }));
    auto script = ScriptWindowList::Open(&error);
    if (script == nullptr) {
      std::fprintf(stderr, "kwin_latency_probe: %s\n", error.c_str());
      return 1;
    }
    script->Sync();
    auto scriptId = [&](std::uint32_t id) {
      const auto window = protocol.Find(id);
      for (const KWinWindow& w : script->Snapshot()) {
        if (window && w.uuid == window->uuid) return w.id;
      }
      return 0u;
    };
    Report("script", Alternate(observer, tries, a, b, "script", [&](int, std::uint32_t target) {
             script->Activate(scriptId(target));
           }));
    int loaded = 0;
    Report("one-shot",
           Alternate(observer, tries, a, b, "one-shot", [&](int i, std::uint32_t target) {
             OneShot(protocol.Find(target)->uuid, i);
             loaded = i + 1;
           }));
    UnloadOneShots(loaded);
    return 0;
  }
  std::fprintf(stderr,
               "usage: kwin_latency_probe keys N CODES_A TITLE_A CODES_B TITLE_B\n"
               "       kwin_latency_probe requests N TITLE_A TITLE_B\n");
  return 2;
}
