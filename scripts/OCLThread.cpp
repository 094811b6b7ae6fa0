#include "scripts/OCLThread.h"

#include "core/Exceptions.h"
#include "core/Trace.h"
#include "machine/ConsoleLogic.h"
#include "scripts/OCLDisplay.h"
#include "scripts/ScriptHost.h"

#include <exception>
#include <unordered_set>

TOCLThread::TOCLThread(TScriptHost& host, TOCLDisplay& display)
    : HostRef(host), DisplayRef(display) {}

TOCLThread::~TOCLThread() {
  StopThread();
}

void TOCLThread::StopThread() {
  {
    std::lock_guard guard(Lock);
    Stopping = true;
    RequestsPending = true; // a running script returns between two statements
  }
  Changed.notify_all();
  Stop();
}

void TOCLThread::Queue(TRequest request) {
  {
    std::lock_guard guard(Lock);
    if (Stopping) return;
    // A queued script becomes current: the console sees it running at once.
    if (request.Kind == TRequest::Load) Published.store(ScriptRunning, std::memory_order_release);
    if (request.Kind == TRequest::Abort) Published.store(ScriptNone, std::memory_order_release);
    Requests.push_back(std::move(request));
    RequestsPending = true;
  }
  Changed.notify_all();
  Resume(); // starts the thread on first use; its wake flag is not used otherwise
}

void TOCLThread::LoadScript(const std::string& fileName, const TScriptParams& params) {
  auto script = std::make_unique<TOCLScripter>(static_cast<TScriptContext*>(this));
  script->Params = params;
  script->Load(fileName);
  Queue({TRequest::Load, std::move(script), 0});
}

void TOCLThread::AbortScripts() {
  Queue({TRequest::Abort, nullptr, 0});
}

void TOCLThread::CancelScript(uint64_t serial) {
  Queue({TRequest::Cancel, nullptr, serial});
}

bool TOCLThread::Wake(uint64_t ticket) {
  {
    std::lock_guard guard(Lock);
    if (ArmedScript == 0 || (ticket != 0 && ticket != ArmedTicket)) return false;
    WokenScript = ArmedScript;
    ArmedScript = 0;
  }
  Changed.notify_all();
  return true;
}

bool TOCLThread::Idle() const {
  std::lock_guard guard(Lock);
  return InWaitStep && NoScript && Requests.empty();
}

uint64_t TOCLThread::StateChanged(TOCLScripter& script) {
  std::lock_guard guard(Lock);
  uint64_t ticket = 0;
  if (script.State() == ScriptWaiting) {
    ticket = ++LastTicket;
    ArmedScript = script.Serial();
    ArmedTicket = ticket;
  }
  if (Current != nullptr && Current.get() == &script)
    Published.store(script.State(), std::memory_order_release);
  return ticket;
}

bool TOCLThread::Interrupted() {
  return RequestsPending.load(std::memory_order_acquire);
}

void TOCLThread::Publish() {
  std::lock_guard guard(Lock);
  Published.store(Current != nullptr ? Current->State() : uint8_t(ScriptNone),
                  std::memory_order_release);
}

void TOCLThread::PushScript(std::unique_ptr<TOCLScripter> script) {
  {
    // Under the lock: StateChanged compares with Current.
    std::lock_guard guard(Lock);
    Callers.push_back(std::move(Current));
    Current = std::move(script);
  }
  Publish();
}

void TOCLThread::PopScript() {
  if (Current == nullptr) return;
  std::unique_ptr<TOCLScripter> gone;
  {
    std::lock_guard guard(Lock);
    if (ArmedScript == Current->Serial()) ArmedScript = 0;
    gone = std::move(Current);
    if (!Callers.empty()) {
      Current = std::move(Callers.back());
      Callers.pop_back();
    }
  }
  gone.reset();
  HostRef.ShowDisplay(false);
  Publish();
}

void TOCLThread::Exec(const std::string& file, const TScriptParams& params) {
  if (Callers.size() >= MaxCallers)
    throw Exception("Too many nested EXEC scripts: " + std::to_string(MaxCallers) +
                    " wait for their EXEC already");
  auto script = std::make_unique<TOCLScripter>(static_cast<TScriptContext*>(this));
  TOCLScripter& loading = *script;
  loading.Params = params;
  PushScript(std::move(script));
  loading.Load(file);
  // A script that EXECs itself shares its text with its callers; the text of different scripts
  // is bounded, as their number is.
  std::unordered_set<const std::string*> counted;
  size_t held = 0;
  for (auto caller = Callers.rbegin(); caller != Callers.rend(); ++caller) {
    if (*caller == nullptr) continue;
    loading.ShareText((*caller)->Text());
    if (counted.insert((*caller)->Text().get()).second) held += (*caller)->Text()->size();
  }
  if (counted.insert(loading.Text().get()).second) held += loading.Text()->size();
  if (held > MaxHeldText) {
    PopScript();
    throw Exception("Scripts waiting for EXEC would hold " + std::to_string(held) +
                    " bytes of script text, more than " + std::to_string(MaxHeldText));
  }
  Publish();
}

void TOCLThread::TakeRequests() {
  std::deque<TRequest> taken;
  {
    std::lock_guard guard(Lock);
    taken.swap(Requests);
    if (!taken.empty()) InWaitStep = false;
    RequestsPending = Stopping;
  }
  for (TRequest& request : taken) {
    switch (request.Kind) {
    case TRequest::Load: PushScript(std::move(request.Script)); break;
    case TRequest::Abort:
      while (Current != nullptr)
        PopScript();
      StartPending = false;
      DisplayRef.ResetColours();
      break;
    case TRequest::Cancel:
      if (Current != nullptr && Current->Serial() == request.Serial) PopScript();
      break;
    }
  }
}

void TOCLThread::Report(TOCLScripter& script, const std::string& message, unsigned line) {
  TraceErrorLine("Error: " + message);
  HostRef.ScriptFailed(message, script.ScriptFile(), line);
}

void TOCLThread::RunCurrent() {
  TOCLScripter& p = *Current;
  try {
    p.Run();
    return;
  } catch (const EScriptError& e) {
    Report(p, e.what(), e.Line);
  } catch (const E1401Exception& e) {
    // As the machine words its checks: the message, then the address.
    Report(p, e.Message() + std::to_string(e.Address), p.StatementLine());
  } catch (const std::exception& e) {
    Report(p, e.what(), p.StatementLine());
  }
  p.SetState(ScriptEnded);
}

void TOCLThread::WaitStep() {
  {
    // Before the console hears of it: whoever learns that the thread waits finds it so.
    std::lock_guard guard(Lock);
    InWaitStep = true;
    NoScript = Current == nullptr;
  }
  HostRef.ConsoleCommand(CmdUpdateStatus, 0, false);
  TraceThreadLine("Script Suspend");
  if (StartPending) {
    StartPending = false;
    HostRef.ConsoleCommand(CmdPressStart, 0, true);
  }
  Suspended.Raise();
  uint64_t woken = 0;
  {
    std::unique_lock guard(Lock);
    Changed.wait(guard, [this] { return WokenScript != 0 || !Requests.empty() || Stopping; });
    woken = WokenScript;
    WokenScript = 0;
    InWaitStep = false;
  }
  TraceThreadLine("Script Resume");
  if (woken != 0 && Current != nullptr && Current->Serial() == woken &&
      Current->State() == ScriptWaiting)
    Current->SetState(ScriptRunning);
}

void TOCLThread::Execute() {
  for (;;) {
    TakeRequests();
    {
      std::lock_guard guard(Lock);
      if (Stopping) break;
    }
    if (Current != nullptr) {
      TOCLScripter* p = Current.get();
      if (p->State() == ScriptRunning) RunCurrent();
      if (p->State() == ScriptEnded) {
        // Also discards a script an EXEC of p made current before its load failed.
        bool discarded = false;
        while (!discarded && Current != nullptr) {
          discarded = Current.get() == p;
          PopScript();
        }
        continue;
      }
      if (Current.get() != p || p->State() != ScriptWaiting) continue;
    }
    WaitStep();
  }
  while (Current != nullptr)
    PopScript();
}
