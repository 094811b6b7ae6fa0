#pragma once
// The script thread: runs the current script until it waits for the processor, for the operator
// or for a new script, and keeps the scripts that wait for an EXEC to finish.
//
// Ownership. Only the script thread touches Current and Callers. What the window thread wants done
// to them (a new script, discarding all of them, Cancel in the display window) it queues as a
// request and returns at once; the script thread carries requests out in its wait step, or between
// two statements of a running script (the statement loop asks Interrupted). So no script is freed
// or replaced under a running statement, and the window thread never waits for the script thread,
// which may itself be waiting for the window thread (a sent console command, an error box).
//
// Waking. A script that starts to wait (START, DISPLAY, a failing IARCHECK) arms a wait with a
// ticket, under the thread's lock, before anything can answer it. A wake is taken only while a
// wait is armed, and it disarms it: one that comes before the thread has blocked is kept (the
// thread finds it when it comes to wait), and one that comes when no wait is armed (a second
// answer to a wait already ended) is dropped, so that it cannot end a later wait. A wake with a
// ticket (Continue, an option line) is taken only by the wait it was shown for; the processor's
// stop wakes whichever wait is armed.
//
// Threads: the operations below are for any thread but the script thread, except where said.
#include "platform/Notice.h"
#include "platform/Thread.h"
#include "scripts/OCLScripter.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

class TOCLThread : public TThread, private TScriptContext {
public:
  TOCLThread(TScriptHost& host, TOCLDisplay& display);
  ~TOCLThread() override;

  // Loads the file as a script with params (on the calling thread: a file that cannot be read or
  // whose first token is in error throws here, and nothing changes) and queues it to become
  // current, the current one kept as its caller. Starts the thread on first use.
  void LoadScript(const std::string& fileName, const TScriptParams& params);
  // Queues the discarding of every script; the display's colours are reset then.
  void AbortScripts();
  // Cancel in the display window: ends the script with that serial if it is current.
  void CancelScript(uint64_t serial);
  // Ends a waiting script's wait. ticket 0 wakes any armed wait; another only that wait. Returns
  // whether the wake was taken.
  bool Wake(uint64_t ticket = 0);
  // The ScriptState of the current script as last published (0 when there is none); a queued
  // script counts as running.
  uint8_t CurrentState() const { return Published.load(std::memory_order_acquire); }
  // No script, nothing queued, and the thread in its wait step (or never started).
  bool Idle() const;
  // Ends the thread: a running script stops between two statements. Call ShutdownMessages first
  // where the thread may be blocked in a send to the calling thread.
  void StopThread();

  // Raised each time the thread enters its wait step.
  TNotice Suspended;
  // The most scripts that may wait for an EXEC: a script that EXECs itself without end would
  // otherwise take memory without end.
  static constexpr size_t MaxCallers = 1000;
  // The most bytes of script text they may hold, a text shared by several counted once.
  size_t MaxHeldText = 64 << 20;

protected:
  void Execute() override;

private:
  struct TRequest {
    enum { Load, Abort, Cancel } Kind;
    std::unique_ptr<TOCLScripter> Script;
    uint64_t Serial = 0;
  };

  // TScriptContext, on the script thread.
  TScriptHost& Host() override { return HostRef; }
  TOCLDisplay& Display() override { return DisplayRef; }
  void Exec(const std::string& file, const TScriptParams& params) override;
  void RequestStart() override { StartPending = true; }
  uint64_t StateChanged(TOCLScripter& script) override;
  bool Interrupted() override;

  void Queue(TRequest request);
  void TakeRequests();
  void PushScript(std::unique_ptr<TOCLScripter> script);
  void PopScript();
  void RunCurrent();
  void WaitStep();
  void Publish();
  void Report(TOCLScripter& script, const std::string& message, unsigned line);

  TScriptHost& HostRef;
  TOCLDisplay& DisplayRef;

  // Script thread only.
  std::unique_ptr<TOCLScripter> Current;
  std::vector<std::unique_ptr<TOCLScripter>> Callers; // null entries: no script before
  bool StartPending = false;

  mutable std::mutex Lock; // guards what follows
  std::condition_variable Changed;
  std::deque<TRequest> Requests;
  uint64_t ArmedScript = 0; // serial of the script whose wait is armed, 0 for none
  uint64_t ArmedTicket = 0;
  uint64_t LastTicket = 0;
  uint64_t WokenScript = 0; // the wait last woken, not yet taken by the thread
  bool InWaitStep = true;   // also before the first script: waiting for one
  bool NoScript = true;
  bool Stopping = false;
  std::atomic<bool> RequestsPending{false};
  std::atomic<uint8_t> Published{0};
};
