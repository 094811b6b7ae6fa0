#include "app/Batch.h"

#include "core/CPU.h"
#include "core/Registers.h"
#include "machine/ConsoleLogic.h"
#include "machine/Machine.h"
#include "machine/ProgramNames.h"
#include "machine/Settings.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"
#include "scripts/ScriptBatch.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <optional>

namespace {
// The signal that ended the run, or 0.
std::atomic<int> StopSignal{0};

// SIGTERM, SIGINT and SIGHUP end the run as the console's Stop would, and the output so far is
// saved. The handler notes the signal and asks the run loop to stop, which is all it may safely
// do; the waits below stop the processor as well when they see the signal. (A thread of its own
// waiting for the signals cost a short run more than the rest of its start-up.)
void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = [](int signal) {
    int none = 0;
    StopSignal.compare_exchange_strong(none, signal);
    RequestStopFromSignal();
  };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaction(signal, &action, nullptr);
}

// Waits until the processor has stopped, stopping it when a stop signal has come; false when the
// limit has passed first.
bool WaitForStop(std::optional<std::chrono::milliseconds> limit = std::nullopt) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point end = limit ? Clock::now() + *limit : Clock::time_point::max();
  for (;;) {
    if (StopSignal.load() != 0) StopIfRunning();
    auto slice = std::chrono::milliseconds(100);
    if (limit) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left <= std::chrono::milliseconds(0)) return !ProcessorBusy();
      slice = std::min(slice, left);
    }
    if (WaitForProcessor(slice)) return true;
  }
}

// Saves one output; false, with the reason on stderr, when it could not be saved.
template <class F> bool Save(F&& save) {
  try {
    save();
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
    return false;
  }
}

const char* SignalName(int signal) {
  switch (signal) {
  case SIGTERM: return "SIGTERM";
  case SIGINT: return "SIGINT";
  case SIGHUP: return "SIGHUP";
  default: return "a signal";
  }
}
} // namespace

int RunBatch(const TCommandLine& line, const std::string& programFile) {
  SetBatchMode(true);
  CatchStopSignals();
  SetProgramNames(programFile);
  // Left to the end of the process, which ends with the run (tavro's main ends with _Exit): freeing
  // a long run's decks and print one line at a time would take longer than the run's start-up.
  TMachine& machine = *new TMachine(ControlFileName(), ProgramDirectory);

  try {
    const TSettings settings = ReadSettings(TIniFile(SettingsFileName()));
    CoreInitCheck = settings.CoreInitCheck;
    SetFeatures(line.Features.value_or(settings.Features));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tavro: %s\n", TerminalLines(e.what()).c_str());
    return ExitUsage;
  }
  if (line.CoreSize) machine.SetCoreSize(*line.CoreSize);
  ChooseCardCode(line.CardCode);
  for (char letter : line.Switches)
    SenseSwitch[letter - 'A'] = true;
  // Nothing to refresh without a display.
  Turbo = line.Turbo.value_or(true);
  if (line.Trace) SetInstructionTrace(true);
  for (const auto& [unit, fileName] : line.Tapes) {
    try {
      std::lock_guard guard(machine.Tapes().Lock());
      machine.Tapes().MountForWriting(unit, fileName);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "tavro: %s\n", TerminalLines(e.what()).c_str());
      return ExitUsage;
    }
  }

  const bool script = !line.File.empty() && !IsDeckName(line.File);
  TBatchScriptResult scripts;
  if (script) {
    std::optional<std::chrono::milliseconds> limit;
    if (line.Timeout)
      limit = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::duration<double>(*line.Timeout));
    scripts = RunBatchScript(machine, line.File, line.Answers, limit,
                             [] { return StopSignal.load() != 0; });
  } else if (!line.File.empty()) {
    TCardReadPunch& reader = machine.Reader();
    try {
      std::lock_guard guard(reader.Lock());
      reader.SetCommandLineDeck(line.File);
      reader.ReloadDeck();
    } catch (const std::exception& e) {
      // A deck that cannot be read is bad input, not a stop of the machine.
      std::fprintf(stderr, "tavro: %s\n", TerminalLines(e.what()).c_str());
      return ExitUsage;
    }
    machine.LoadKey();
    if (State == InitialCard) {
      // Without a time-out nothing but the program and a signal ends the run, so this thread runs
      // it: no processor thread to start, no hand-over to wait for.
      if (line.Timeout)
        machine.Start(false);
      else
        RunBurstHere(Running);
    }
  }

  bool timedOut = scripts.TimedOut;
  if (line.Timeout && !script) {
    const auto limit = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::duration<double>(*line.Timeout));
    if (!WaitForStop(limit)) {
      timedOut = true;
      StopIfRunning();
    }
  }
  WaitForStop();

  const uint8_t state = State;
  const int signal = StopSignal.load();
  std::fprintf(stderr, "%s\n", ConsoleStatus(state, StopMessage, InstrAddr).Text.c_str());
  if (state != ProgramHalt || script) {
    if (signal != 0)
      std::fprintf(stderr, "tavro: stopped by %s\n", SignalName(signal));
    else if (timedOut)
      std::fprintf(stderr, "tavro: stopped at the time-out of %g s\n", *line.Timeout);
  }

  bool saved = Save([&] {
    std::lock_guard guard(machine.Printer().Lock());
    machine.Printer().WriteOutputFile();
  });
  if (!line.PunchFile.empty())
    saved = Save([&] {
              std::lock_guard guard(machine.Reader().Lock());
              machine.Reader().SaveStacker(5, line.PunchFile);
            }) &&
            saved;
  if (line.Trace) saved = Save([&] { machine.Trace().SaveToFile("TAVRO.LOG"); }) && saved;
  saved = Save([&] {
            std::lock_guard guard(machine.Tapes().Lock());
            machine.Tapes().SaveWrittenTapes();
          }) &&
          saved;
  std::fflush(stderr);

  // Also a save during the run, which only its message box told (a script's SAVE PRINT).
  if (!saved || AnyFileWriteFailed()) return ExitNotSaved;
  if (script) {
    // A script decides what its stops mean; only its errors and the time-out fail the run.
    if (signal != 0) return ExitSignalBase + signal;
    if (timedOut) return ExitTimedOut;
    return scripts.Failed ? ExitStopped : ExitHalted;
  }
  if (state == ProgramHalt) return ExitHalted;
  if (signal != 0) return ExitSignalBase + signal;
  if (timedOut && state == OperatorHalt) return ExitTimedOut;
  return ExitStopped;
}
