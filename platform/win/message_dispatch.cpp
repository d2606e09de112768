#include "platform/win/message_dispatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <mutex>

#include "platform/win/messages.h"
#include "platform/win/win_testing.h"
#include "platform/win/window_table.h"

namespace quarvel::platform::win {

namespace {

const QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::registerEventType());

class PostedMessage final : public QEvent {
 public:
  PostedMessage(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2)
      : QEvent(kPostedMessage), hwnd_(hwnd), msg_(msg), mp1_(mp1), mp2_(mp2) {}

  void Deliver() const {
    if (msg_ == pm::WM_QUIT) {
      QCoreApplication::exit(0);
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

class Receiver final : public QObject {
 public:
  bool event(QEvent* event) override {
    if (event->type() != kPostedMessage) return QObject::event(event);
    static_cast<PostedMessage*>(event)->Deliver();
    return true;
  }
};

std::mutex receiverMutex;
Receiver* receiver = nullptr;

}  // namespace

void StartMessageDispatch() {
  const std::lock_guard lock(receiverMutex);
  if (receiver == nullptr) receiver = new Receiver;
}

void StopMessageDispatch() {
  Receiver* old = nullptr;
  {
    const std::lock_guard lock(receiverMutex);
    old = receiver;
    receiver = nullptr;
  }
  delete old;  // Qt drops the events still queued for it
}

bool QueueMessage(pm::HWND hwnd, pm::ULONG msg, pm::MPARAM mp1, pm::MPARAM mp2) {
  testing::NotePost(hwnd, msg, mp1, mp2);
  // postEvent is safe from any thread; the lock keeps the receiver alive meanwhile.
  const std::lock_guard lock(receiverMutex);
  if (receiver == nullptr) return false;
  QCoreApplication::postEvent(receiver, new PostedMessage(hwnd, msg, mp1, mp2));
  return true;
}

}  // namespace quarvel::platform::win
