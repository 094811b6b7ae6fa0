#include "platform/Messages.h"

#include "platform/Dialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <exception>
#include <mutex>
#include <semaphore>

namespace {

const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

// Lives on the sender's stack for the duration of a send.
struct TSendState {
  std::binary_semaphore Done{0};
  LRESULT Result = 0;
};

class TMessageEvent : public QEvent {
public:
  TMessageEvent(HWND target, UINT msg, WPARAM wParam, LPARAM lParam, TSendState* send)
      : QEvent(MessageEventType), Target(target), Msg(msg), WParam(wParam), LParam(lParam),
        Send(send) {}
  // Qt deletes an event it could not deliver (target gone, application ending, removed at
  // shutdown): the sender must not wait for it for ever.
  ~TMessageEvent() override { Release(0); }

  void Release(LRESULT result) {
    if (Send != nullptr) {
      Send->Result = result;
      Send->Done.release();
      Send = nullptr;
    }
  }

  HWND Target;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;

private:
  TSendState* Send;
};

LRESULT Dispatch(HWND target, UINT msg, WPARAM wParam, LPARAM lParam) {
  try {
    return target->HandleMessage(msg, wParam, lParam);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("Unknown exception");
  }
  return 0;
}

class TReceiver : public QObject {
public:
  explicit TReceiver(HWND target) : Target(target) {}

  bool event(QEvent* e) override {
    if (e->type() != MessageEventType) return QObject::event(e);
    auto* m = static_cast<TMessageEvent*>(e);
    m->Release(Dispatch(Target, m->Msg, m->WParam, m->LParam));
    return true;
  }

private:
  HWND Target;
};

// Guards the shutdown flag against a send that is about to post its event.
std::mutex ShutdownLock;
bool ShutDown = false;

} // namespace

TMessageTarget::TMessageTarget() : ReceiverObject(std::make_unique<TReceiver>(this)) {}

TMessageTarget::~TMessageTarget() {
  // Release senders whose messages were never handled.
  QCoreApplication::removePostedEvents(ReceiverObject.get(), MessageEventType);
}

QObject* TMessageTarget::Receiver() const { return ReceiverObject.get(); }

bool TMessageTarget::OnWindowThread() const {
  return QThread::currentThread() == ReceiverObject->thread();
}

LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) return 0;
  if (window->OnWindowThread()) return Dispatch(window, msg, wParam, lParam);
  TSendState send;
  {
    std::lock_guard guard(ShutdownLock);
    if (ShutDown) return 0;
    QCoreApplication::postEvent(window->Receiver(),
                                new TMessageEvent(window, msg, wParam, lParam, &send));
  }
  send.Done.acquire();
  return send.Result;
}

bool PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (window == nullptr) return false;
  std::lock_guard guard(ShutdownLock);
  if (ShutDown) return false;
  QCoreApplication::postEvent(window->Receiver(),
                              new TMessageEvent(window, msg, wParam, lParam, nullptr));
  return true;
}

void ShutdownMessages() {
  std::lock_guard guard(ShutdownLock);
  ShutDown = true;
  QCoreApplication::removePostedEvents(nullptr, MessageEventType);
}

void RestartMessages() {
  std::lock_guard guard(ShutdownLock);
  ShutDown = false;
}

bool MessagesShutDown() {
  std::lock_guard guard(ShutdownLock);
  return ShutDown;
}
