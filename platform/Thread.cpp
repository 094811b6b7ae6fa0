#include "platform/Thread.h"

#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <exception>
#include <system_error>

TThread::~TThread() {
  Stop();
  // Freed by its own thread: nobody is left to join it.
  std::lock_guard guard(Lock);
  if (Worker.joinable()) Worker.detach();
}

void TThread::Resume() {
  std::lock_guard guard(Lock);
  if (TerminatedFlag) return;
  if (!Worker.joinable()) {
    try {
      Worker = std::thread([this] {
        // An exception escaping here would end the whole program; report it and end the thread.
        try {
          Execute();
        } catch (const std::exception& e) {
          ShowErrorBox(e.what());
        } catch (...) {
          ShowErrorBox("Unknown exception");
        }
      });
    } catch (const std::system_error& e) {
      // No memory or no process left for it: the caller's failure, not the program's end.
      throw Exception(std::string("Cannot start a thread: ") + e.what());
    }
    WorkerId = Worker.get_id();
    return;
  }
  WakePending = true;
  Wake.notify_one();
}

void TThread::Terminate() {
  std::lock_guard guard(Lock);
  TerminatedFlag = true;
  Wake.notify_one();
}

void TThread::Stop() {
  Terminate();
  // A thread cannot join itself; its owner's Stop will.
  if (OnThisThread()) return;
  // Held across the join, so that a second Stop also returns only after Execute() has.
  std::lock_guard joining(JoinLock);
  std::thread worker;
  {
    std::lock_guard guard(Lock);
    worker = std::move(Worker);
  }
  if (worker.joinable()) worker.join();
}

bool TThread::Started() const {
  std::lock_guard guard(Lock);
  return Worker.joinable();
}

bool TThread::OnThisThread() const {
  std::lock_guard guard(Lock);
  return WorkerId == std::this_thread::get_id();
}

bool TThread::WaitForWake(bool* pendingBefore) {
  std::unique_lock guard(Lock);
  if (pendingBefore != nullptr) *pendingBefore = WakePending;
  Wake.wait(guard, [this] { return WakePending || TerminatedFlag; });
  WakePending = false;
  return !TerminatedFlag;
}
