#include "platform/Messages.h"

#include "platform/Dialogs.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_set>

#include <sched.h>

// Qt's event queue locks with primitives ThreadSanitizer does not see, so the hand-off of a posted
// event from its sender to the window thread is told to it: released before the post, acquired
// where the event is taken. Nothing in other builds.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define TAVRO_HANDOFF_RELEASE(address) __tsan_release(address)
#define TAVRO_HANDOFF_ACQUIRE(address) __tsan_acquire(address)
#else
#define TAVRO_HANDOFF_RELEASE(address) static_cast<void>(address)
#define TAVRO_HANDOFF_ACQUIRE(address) static_cast<void>(address)
#endif

namespace {

const QEvent::Type MessageEventType = static_cast<QEvent::Type>(QEvent::registerEventType());

using TClock = std::chrono::steady_clock;
using namespace std::chrono_literals;
// How long a sender, and a window thread that has just handled a send, wait for the other side
// before they block; and how long a window thread takes sends from the slot before its event loop
// runs again. A round trip takes a few microseconds while both threads are awake; waking a thread
// that blocked costs tens of microseconds on a virtual machine.
constexpr auto SenderSpin = 50us;
constexpr auto WindowSpin = 50us;
constexpr auto HandOverBudget = 5ms;
// For the first few microseconds of such a wait a thread only pauses: a yield is a system call,
// which on a virtual machine takes about as long as the whole round trip. It pauses only while the
// other thread was last seen on another processor: sharing one, the other can run only after a
// yield, and pausing would waste the time it needs.
constexpr auto PauseSpin = 5us;

int CurrentCpu() {
  return sched_getcpu();
}

// A wait of a few tens of microseconds for the other thread: it pauses at first (if it may), then
// yields, until its time is up. A clock read costs as much as many pauses on a virtual machine, so
// while pausing it reads the clock every 16th step.
class TShortWait {
public:
  TShortWait(std::chrono::microseconds length, bool mayPause) { Restart(length, mayPause); }

  void Restart(std::chrono::microseconds length, bool mayPause) {
    Start = Now = TClock::now();
    Deadline = Start + length;
    PauseUntil = mayPause ? Start + PauseSpin : Start;
    Steps = 0;
  }

  // One step of the wait; false, without waiting, once its time is up.
  bool Step() {
    const bool pausing = Now < PauseUntil;
    if (!pausing || (++Steps & 15) == 0) Now = TClock::now();
    if (Now >= Deadline) return false;
    if (pausing) {
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    } else {
      std::this_thread::yield();
    }
    return true;
  }

private:
  TClock::time_point Start, Now, Deadline, PauseUntil;
  unsigned Steps = 0;
};

// What the message layer knows of one window thread. Shared by the thread (thread_local) and the
// receivers of its targets, so that it lives as long as either.
struct TWindowThread {
  // Our messages, posted or sent, queued for this thread's targets and not yet handled or dropped.
  // A send is handed over only when none is queued, so each sender's messages stay in order.
  std::atomic<int> Queued{0};
  // The hand-over slot: Closed, Open, or the address of a sent message handed over.
  std::atomic<std::uintptr_t> Slot{0};
  // Window thread only: a send was handled lately, so its sender may well send again soon.
  bool Hot = false;
  // The processors the window thread and the last sender to it were last seen on (-1: not yet).
  std::atomic<int> WindowCpu{-1};
  std::atomic<int> SenderCpu{-1};
};
constexpr std::uintptr_t SlotClosed = 0, SlotOpen = 1;
std::atomic<unsigned long> HandedOver{0};

const std::shared_ptr<TWindowThread>& ThisWindowThread() {
  thread_local std::shared_ptr<TWindowThread> window = std::make_shared<TWindowThread>();
  return window;
}

// Shared by the sender and its event: the sender may return (and its stack frame go) the moment
// Done is set, while the releasing side is still inside Finish.
struct TSendState {
  std::atomic<bool> Done{false};
  LRESULT Result = 0;
  std::mutex Lock;
  std::condition_variable Wake;
  bool Sleeping = false; // under Lock

  void Finish(LRESULT result) {
    Result = result;
    bool sleeping;
    {
      std::lock_guard guard(Lock);
      Done.store(true, std::memory_order_release);
      sleeping = Sleeping;
    }
    // A sender that never went to sleep needs no wake-up call.
    if (sleeping) Wake.notify_one();
  }

  // Pauses briefly, then yields, then sleeps (TShortWait): on a loaded machine the window thread
  // may need this core.
  void Wait(bool mayPause) {
    TShortWait wait(SenderSpin, mayPause);
    while (!Done.load(std::memory_order_acquire)) {
      if (!wait.Step()) {
        std::unique_lock guard(Lock);
        Sleeping = true;
        Wake.wait(guard, [this] { return Done.load(std::memory_order_acquire); });
        return;
      }
    }
  }
};

class TMessageEvent : public QEvent {
public:
  TMessageEvent(HWND target, UINT msg, WPARAM wParam, LPARAM lParam,
                std::shared_ptr<TSendState> send)
      : QEvent(MessageEventType), Target(target), Msg(msg), WParam(wParam), LParam(lParam),
        Send(std::move(send)) {}
  // Qt deletes an event it could not deliver (target gone, application ending, removed at
  // shutdown): the sender must not wait for it for ever.
  ~TMessageEvent() override {
    TAVRO_HANDOFF_ACQUIRE(this);
    Release(0);
  }

  // Posts the event to its target's receiver, counted as queued for the window thread.
  void Post(QObject* receiver, std::shared_ptr<TWindowThread> window) {
    Window = std::move(window);
    Window->Queued.fetch_add(1, std::memory_order_relaxed);
    TAVRO_HANDOFF_RELEASE(this);
    QCoreApplication::postEvent(receiver, this);
  }

  // Counts a queued message as handled, then releases its sender.
  void Release(LRESULT result) {
    if (Window != nullptr) {
      Window->Queued.fetch_sub(1, std::memory_order_relaxed);
      Window.reset();
    }
    if (Send != nullptr) {
      Send->Finish(result);
      Send.reset();
    }
  }

  bool Sent() const { return Send != nullptr; }

  HWND Target;
  UINT Msg;
  WPARAM WParam;
  LPARAM LParam;

private:
  std::shared_ptr<TSendState> Send;
  std::shared_ptr<TWindowThread> Window;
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
  TReceiver(HWND target, std::shared_ptr<TWindowThread> window)
      : Target(target), Window(std::move(window)) {}

  bool event(QEvent* e) override {
    TAVRO_HANDOFF_ACQUIRE(e);
    if (e->type() != MessageEventType) return QObject::event(e);
    auto* m = static_cast<TMessageEvent*>(e);
    if (m->Sent()) Window->Hot = true;
    m->Release(Dispatch(Target, m->Msg, m->WParam, m->LParam));
    return true;
  }

  const std::shared_ptr<TWindowThread>& WindowThread() const { return Window; }

private:
  HWND Target;
  std::shared_ptr<TWindowThread> Window;
};

// The live targets and the shutdown flag, under one lock: a send or post either finds its target
// alive and queues its event before the target (or ShutdownMessages) can remove it, or returns at
// once. A handle is never dereferenced unless it is registered, so a thread that still holds the
// handle of a destroyed window gets 0 back, as from a stale window handle.
struct TRegistry {
  std::mutex Lock;
  std::unordered_set<const TMessageTarget*> Targets;
  bool ShutDown = false;
};

// Never destroyed: targets may outlive static destruction order.
TRegistry& Registry() {
  static auto* registry = new TRegistry;
  return *registry;
}

bool Registered(HWND window) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  return r.Targets.contains(window);
}

// Window thread, before its event loop blocks. After a send, its sender (a processor in a run of
// card or print requests) is likely to send again within microseconds, and waking a thread that
// blocked costs far more than that. So the thread waits a little while (TShortWait) and takes the
// sends that come meanwhile straight from the slot; posted messages end the wait, and so does a
// time budget, so the loop's own events (timers, input, painting) are never held up for long.
void AwaitNextSend() {
  TWindowThread& w = *ThisWindowThread();
  if (!w.Hot) return;
  const TClock::time_point budget = TClock::now() + HandOverBudget;
  auto mayPause = [&w] {
    const int cpu = CurrentCpu();
    w.WindowCpu.store(cpu, std::memory_order_relaxed);
    return w.SenderCpu.load(std::memory_order_relaxed) != cpu;
  };
  TShortWait wait(WindowSpin, mayPause());
  w.Slot.store(SlotOpen, std::memory_order_release);
  for (;;) {
    std::uintptr_t slot = w.Slot.load(std::memory_order_acquire);
    const bool queued = w.Queued.load(std::memory_order_relaxed) != 0;
    if (slot == SlotOpen || slot == SlotClosed) {
      if (!queued && wait.Step()) continue;
      // Close the slot, unless a send has just been handed over.
      if (slot == SlotClosed || w.Slot.compare_exchange_strong(slot, SlotClosed)) {
        if (!queued) w.Hot = false;
        return;
      }
    }
    // A send was handed over: the slot stays closed while it runs, and opens again before its
    // sender is released, ready for the sender's next request.
    w.Slot.store(SlotClosed, std::memory_order_relaxed);
    HandedOver.fetch_add(1, std::memory_order_relaxed);
    std::unique_ptr<TMessageEvent> m(reinterpret_cast<TMessageEvent*>(slot));
    const LRESULT result =
        Registered(m->Target) ? Dispatch(m->Target, m->Msg, m->WParam, m->LParam) : 0;
    const bool more = w.Queued.load(std::memory_order_relaxed) == 0 && TClock::now() < budget;
    if (more) {
      wait.Restart(WindowSpin, mayPause());
      w.Slot.store(SlotOpen, std::memory_order_release);
    }
    m->Release(result);
    if (!more) return;
  }
}

void WatchIdle() {
  thread_local QPointer<QAbstractEventDispatcher> watched;
  QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
  if (dispatcher == nullptr || dispatcher == watched) return;
  watched = dispatcher;
  QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher,
                   [] { AwaitNextSend(); });
}

} // namespace

TMessageTarget::TMessageTarget()
    : ReceiverObject(std::make_unique<TReceiver>(this, ThisWindowThread())) {
  WatchIdle();
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  r.Targets.insert(this);
}

TMessageTarget::~TMessageTarget() {
  TRegistry& r = Registry();
  {
    std::lock_guard guard(r.Lock);
    r.Targets.erase(this);
  }
  // Release senders whose messages were never handled; no new one can be queued now.
  QCoreApplication::removePostedEvents(ReceiverObject.get(), MessageEventType);
}

QObject* TMessageTarget::Receiver() const {
  return ReceiverObject.get();
}

bool TMessageTarget::OnWindowThread() const {
  return QThread::currentThread() == ReceiverObject->thread();
}

LRESULT SendMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  TRegistry& r = Registry();
  std::shared_ptr<TSendState> send;
  bool mayPause = false;
  {
    std::unique_lock guard(r.Lock);
    if (r.ShutDown || !r.Targets.contains(window)) return 0;
    // On its own thread the target cannot be destroyed while its handler runs from here.
    if (window->OnWindowThread()) {
      guard.unlock();
      return Dispatch(window, msg, wParam, lParam);
    }
    send = std::make_shared<TSendState>();
    const auto& thread = static_cast<TReceiver*>(window->Receiver())->WindowThread();
    const int cpu = CurrentCpu();
    thread->SenderCpu.store(cpu, std::memory_order_relaxed);
    mayPause = thread->WindowCpu.load(std::memory_order_relaxed) != cpu;
    auto* event = new TMessageEvent(window, msg, wParam, lParam, send);
    // Handed over only when nothing else of ours waits in the queue.
    std::uintptr_t open = SlotOpen;
    if (thread->Queued.load(std::memory_order_relaxed) != 0 ||
        !thread->Slot.compare_exchange_strong(open, reinterpret_cast<std::uintptr_t>(event)))
      event->Post(window->Receiver(), thread);
  }
  send->Wait(mayPause);
  return send->Result;
}

bool PostMessage(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  if (r.ShutDown || !r.Targets.contains(window)) return false;
  (new TMessageEvent(window, msg, wParam, lParam, nullptr))
      ->Post(window->Receiver(), static_cast<TReceiver*>(window->Receiver())->WindowThread());
  return true;
}

void ShutdownMessages() {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  r.ShutDown = true;
  // Per target: removePostedEvents(nullptr, ...) would only reach the calling thread's queue.
  for (const TMessageTarget* target : r.Targets)
    QCoreApplication::removePostedEvents(target->Receiver(), MessageEventType);
}

void RestartMessages() {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  r.ShutDown = false;
}

bool MessagesShutDown() {
  TRegistry& r = Registry();
  std::lock_guard guard(r.Lock);
  return r.ShutDown;
}

unsigned long SendsHandedOver() {
  return HandedOver.load(std::memory_order_relaxed);
}
