#include "platform/Thread.h"

TThread::~TThread() { Stop(); }

void TThread::Resume() {
  std::lock_guard guard(Lock);
  if (TerminatedFlag) return;
  if (!Worker.joinable()) {
    Worker = std::thread([this] { Execute(); });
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
  std::thread worker;
  {
    std::lock_guard guard(Lock);
    worker = std::move(Worker);
  }
  if (worker.joinable() && worker.get_id() != std::this_thread::get_id()) worker.join();
  else if (worker.joinable()) worker.detach();
}

bool TThread::Started() const {
  std::lock_guard guard(Lock);
  return Worker.joinable();
}

bool TThread::OnThisThread() const {
  std::lock_guard guard(Lock);
  return Worker.get_id() == std::this_thread::get_id();
}

bool TThread::WaitForWake() {
  std::unique_lock guard(Lock);
  Wake.wait(guard, [this] { return WakePending || TerminatedFlag; });
  WakePending = false;
  return !TerminatedFlag;
}
