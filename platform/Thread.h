#pragma once
// A worker thread created suspended.
//
// Wake-up protocol: Resume() sets a pending flag under a mutex and signals a condition variable;
// WaitForWake() sleeps until the flag is set (or the thread is terminated) and clears it. Because
// the flag is kept, a Resume() that comes before the thread is actually waiting is never lost:
// the next WaitForWake() returns at once.
//
// The first Resume() starts the OS thread, which runs Execute(). A derived class must call
// Stop() in its own destructor, before its members are gone. An exception escaping Execute() goes
// to the standard error box and ends the thread.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

class TThread {
public:
  TThread() = default;
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Any thread: start the thread on the first call, wake it on later ones. Throws Exception when
  // the system cannot start it.
  void Resume();
  // Any thread: ask the thread to end and wake it; Execute() must then return soon.
  void Terminate();
  // Any thread but this one: Terminate() and wait until Execute() has returned (call
  // ShutdownMessages() first if the thread may be blocked in a send to the calling thread).
  // Called by the thread itself, it only terminates.
  void Stop();

  bool Terminated() const { return TerminatedFlag.load(std::memory_order_relaxed); }
  bool Started() const;
  bool OnThisThread() const;

protected:
  virtual void Execute() = 0;
  // This thread only: wait to be woken. False when the thread was terminated instead.
  // pendingBefore, when given, tells whether the wake came before this call, while the thread was
  // still busy.
  bool WaitForWake(bool* pendingBefore = nullptr);

private:
  mutable std::mutex Lock; // guards WakePending, Worker, WorkerId, the writes of TerminatedFlag
  std::mutex JoinLock;     // held by Stop() while it joins
  std::condition_variable Wake;
  bool WakePending = false;
  std::atomic<bool> TerminatedFlag{false};
  std::thread Worker;
  std::thread::id WorkerId; // kept after the join, so the thread still knows itself while it ends
};
