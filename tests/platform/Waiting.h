#pragma once
// Bounded waits for the platform tests: a test that waits fails when the time is up instead of
// hanging the run. The test's thread is the window thread (see TestMain.cpp).
#include "platform/Messages.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

namespace waiting {

using namespace std::chrono_literals;
inline constexpr std::chrono::milliseconds Limit = 10s;

// Waits without running the window thread's event loop.
inline bool PollUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = Limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QThread::usleep(200);
  }
  return true;
}

// Runs the window thread's event loop until done() holds.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = Limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::usleep(200);
  }
  return true;
}

// Runs the window thread's event loop as the program does, blocking between events, until done()
// holds.
inline bool RunLoopUntil(const std::function<bool()>& done,
                         std::chrono::milliseconds limit = Limit) {
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (done()) loop.quit();
  });
  check.start(1);
  QTimer::singleShot(limit, &loop, &QEventLoop::quit);
  loop.exec();
  return done();
}

// Runs the window thread's event loop for a while, for messages that must NOT arrive.
inline void PumpFor(std::chrono::milliseconds period) {
  auto deadline = std::chrono::steady_clock::now() + period;
  while (std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QThread::usleep(200);
  }
}

// A worker thread that runs one body, typically a send. Entered is set just before the body runs.
// The destructor releases a send a failing test left blocked (ShutdownMessages, then
// RestartMessages), so the test ends instead of hanging in the join.
class TWorker {
public:
  explicit TWorker(std::function<LRESULT()> body)
      : Thread([this, body = std::move(body)] {
          Entered = true;
          Result = body();
          Returned = true;
        }) {}
  ~TWorker() {
    bool blocked = !Returned;
    if (blocked) ShutdownMessages();
    Thread.join();
    if (blocked) RestartMessages();
  }
  TWorker(const TWorker&) = delete;
  TWorker& operator=(const TWorker&) = delete;

  // Gives a worker that has entered its send time to queue it. Tests that use this pass whichever
  // way the race goes; they only need the usual order to exercise the queued case.
  void LetBlock() const {
    PollUntil([this] { return Entered.load(); });
    std::this_thread::sleep_for(30ms);
  }

  std::atomic<bool> Entered{false};
  std::atomic<bool> Returned{false};
  std::atomic<LRESULT> Result{-1};

private:
  std::thread Thread; // last: starts once the flags exist
};

} // namespace waiting
