#include "scripts/ScriptBatch.h"

#include "core/CPU.h"
#include "core/Registers.h"
#include "machine/ConsoleLogic.h"
#include "machine/Machine.h"
#include "platform/Dialogs.h"
#include "scripts/OCLDisplay.h"
#include "scripts/OCLThread.h"

#include <condition_variable>
#include <exception>
#include <mutex>

TBatchScriptHost::TBatchScriptHost(TMachine& machine, TOCLDisplay& display,
                                   std::vector<int> answers, std::FILE* out, std::FILE* errors)
    : Machine(machine), Display(display), Answers(std::move(answers)), Out(out), Errors(errors) {}

void TBatchScriptHost::ConsoleCommand(unsigned code, long argument, bool) {
  // No status line and no windows to show: the rest are the machine's.
  Machine.Command(code, argument);
}

void TBatchScriptHost::ShowDisplay(bool show) {
  Display.ChosenOption = 0;
  if (!show) return;
  const TDisplaySnapshot shown = Display.Snapshot();
  std::fputs(Display.PlainText().c_str(), Out);
  std::fflush(Out);
  if (Thread == nullptr) return;
  if (shown.ContinueVisible) {
    Thread->Wake(shown.Ticket);
    return;
  }
  const int options = Display.OptionCount();
  if (NextAnswer < Answers.size()) {
    const int answer = Answers[NextAnswer++];
    if (answer >= 1 && answer <= options) {
      std::fprintf(Out, "Chosen: %d\n", answer);
      std::fflush(Out);
      Display.ChosenOption = answer;
      Thread->Wake(shown.Ticket);
      return;
    }
    std::fprintf(Errors, "tavro: answer %d is not one of the options 1 to %d; Cancel\n", answer,
                 options);
  } else {
    std::fprintf(Errors, "tavro: no answer left for the options; Cancel\n");
  }
  std::fflush(Errors);
  Thread->CancelScript(shown.Script);
}

void TBatchScriptHost::DeviceCheck(const std::string& message) {
  std::fprintf(Errors, "tavro: %s\n", TerminalLines(message).c_str());
  std::fflush(Errors);
}

void TBatchScriptHost::ScriptFailed(const std::string& message, const std::string& scriptFile,
                                    unsigned line) {
  ++FailureCount;
  if (line != 0)
    std::fprintf(Errors, "tavro: %s line %u: %s\n", scriptFile.c_str(), line,
                 TerminalLines(message).c_str());
  else
    std::fprintf(Errors, "tavro: %s: %s\n", scriptFile.c_str(), TerminalLines(message).c_str());
  std::fflush(Errors);
}

TBatchScriptResult RunBatchScript(TMachine& machine, const std::string& fileName,
                                  const std::vector<int>& answers,
                                  std::optional<std::chrono::milliseconds> limit,
                                  const std::function<bool()>& stopRequested) {
  using Clock = std::chrono::steady_clock;
  // Left to the end of the process when its thread does not end (see below).
  auto* display = new TOCLDisplay;
  auto* host = new TBatchScriptHost(machine, *display, answers);
  auto* thread = new TOCLThread(*host, *display);
  host->SetThread(thread);

  std::mutex lock;
  std::condition_variable changed;
  bool processorStopped = false, scriptsWaiting = false;
  CPUSuspended.Connect([&] {
    {
      std::lock_guard guard(lock);
      processorStopped = true;
    }
    changed.notify_all();
  });
  thread->Suspended.Connect([&] {
    {
      std::lock_guard guard(lock);
      scriptsWaiting = true;
    }
    changed.notify_all();
  });

  TBatchScriptResult result;
  TScriptParams params;
  params[0] = fileName;
  try {
    thread->LoadScript(fileName, params);
  } catch (const EScriptError& e) {
    host->ScriptFailed(e.what(), fileName, e.Line);
  } catch (const std::exception& e) {
    host->ScriptFailed(e.what(), fileName, 0);
  }

  const Clock::time_point start = Clock::now();
  auto takeEvents = [&](Clock::duration slice) {
    bool stopped = false;
    {
      std::unique_lock guard(lock);
      changed.wait_for(guard, slice, [&] { return processorStopped || scriptsWaiting; });
      stopped = processorStopped;
      processorStopped = scriptsWaiting = false;
    }
    thread->Suspended.Taken();
    if (stopped) {
      CPUSuspended.Taken();
      // As the console: an operator halt wakes no script.
      if (State != OperatorHalt) thread->Wake();
    }
  };
  bool ended = false;
  for (;;) {
    if (thread->Idle() && !ProcessorBusy()) {
      ended = true;
      break;
    }
    const bool late = limit && Clock::now() - start >= *limit;
    if (late || stopRequested()) {
      result.TimedOut = late;
      StopIfRunning();
      thread->AbortScripts();
      // The scripts end between two statements; a statement waits for nothing that does not end.
      const Clock::time_point giveUp = Clock::now() + std::chrono::seconds(10);
      while (Clock::now() < giveUp && !(thread->Idle() && !ProcessorBusy()))
        takeEvents(std::chrono::milliseconds(50));
      ended = thread->Idle();
      break;
    }
    takeEvents(std::chrono::milliseconds(200));
  }
  CPUSuspended.Connect(nullptr);
  thread->Suspended.Connect(nullptr);
  result.Failed = host->Failures() > 0;
  if (ended) {
    delete thread;
    delete host;
    delete display;
  }
  return result;
}
