#include "platform/win/message_dispatch.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QSocketNotifier>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/win/messages.h"
#include "platform/win/win_testing.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

// GUI thread only.
bool quitDelivered = false;

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
 public:
  PostedMessage(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2)
      : QEvent(kPostedMessage), hwnd_(hwnd), msg_(msg), mp1_(mp1), mp2_(mp2) {}

  void Deliver() const {
    if (msg_ == pm::WM_QUIT) {
      quitDelivered = true;
      QCoreApplication::exit(0);  // leaves every loop that runs now
      return;
    }
    // The window may have gone since the post; then the message is dropped.
    if (FindWindow(hwnd_) != nullptr) WinSendMsg(hwnd_, msg_, mp1_, mp2_);
  }

 private:
  pm::HWND hwnd_;
  pm::ULONG msg_;
  pm::MPARAM mp1_;
  pm::MPARAM mp2_;
};

struct Message {
  pm::HWND hwnd;
  pm::ULONG msg;
  pm::MPARAM mp1;
  pm::MPARAM mp2;
};

std::mutex receiverMutex;
std::thread::id guiThread;
std::deque<Message> fromOtherThreads;  // guarded by receiverMutex

// Messages posted on the GUI thread go straight into Qt's queue. Those of other threads
// (the input thread above all) wait in a plain queue and wake the GUI thread through an
// eventfd, so that a key press never calls into Qt.
class Receiver final : public QObject {
 public:
  Receiver() : wakeFd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), notifier_(wakeFd_, QSocketNotifier::Read) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, this, [this] { TakeOthers(); });
  }
  ~Receiver() override { ::close(wakeFd_); }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;

  bool event(QEvent* event) override {
    if (event->type() != kPostedMessage) return QObject::event(event);
    static_cast<PostedMessage*>(event)->Deliver();
    return true;
  }

  void Wake() const {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeFd_, &one, sizeof one);
  }

 private:
  void TakeOthers() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(wakeFd_, &count, sizeof count);
    std::deque<Message> taken;
    {
      const std::lock_guard lock(receiverMutex);
      taken.swap(fromOtherThreads);
    }
    for (const Message& m : taken) QCoreApplication::postEvent(this, new PostedMessage(m.hwnd, m.msg, m.mp1, m.mp2));
  }

  int wakeFd_;
  QSocketNotifier notifier_;
};

Receiver* receiver = nullptr;

}  // namespace

void StartMessageDispatch() {
  const std::lock_guard lock(receiverMutex);
  if (receiver == nullptr) {
    receiver = new Receiver;
    guiThread = std::this_thread::get_id();
    quitDelivered = false;
  }
}

bool QuitDelivered() { return quitDelivered; }

void StopMessageDispatch() {
  Receiver* old = nullptr;
  {
    const std::lock_guard lock(receiverMutex);
    old = receiver;
    receiver = nullptr;
    fromOtherThreads.clear();
  }
  delete old;  // Qt drops the events still queued for it
}

bool QueueMessage(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  testing::NotePost(hwnd, msg, mp1, mp2);
  const std::lock_guard lock(receiverMutex);  // keeps the receiver alive meanwhile
  if (receiver == nullptr) return false;
  if (std::this_thread::get_id() == guiThread) {
    QCoreApplication::postEvent(receiver, new PostedMessage(hwnd, msg, mp1, mp2));
  } else {
    fromOtherThreads.push_back({hwnd, msg, mp1, mp2});
    receiver->Wake();
  }
  return true;
}

}  // namespace quarvel::platform::win
